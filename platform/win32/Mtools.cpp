// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - starting an mtools program and collecting what it says.
#include "platform/win32/Mtools.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win32 {

namespace {

// A descriptor closed on every way out.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~OwnedFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OwnedFd(OwnedFd const&) = delete;
    OwnedFd& operator=(OwnedFd const&) = delete;
    // The source gives up its descriptor and is left at -1, so exactly one destructor closes it.
    OwnedFd(OwnedFd&& other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    OwnedFd& operator=(OwnedFd&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// What the programs are told: their checks on, no waiting for a lock (the
// layer has made sure nobody else holds the image), dates and times in one
// fixed form for the listings, code page 850 for short names (the DOS code
// page that spells every letter of Windows-1252), and the image as drive q:.
std::string configuration(std::uint64_t offset)
{
    // Descriptor 3 is where start() places the image. The offset is written in decimal, so 1048576
    // ends the drive line with offset=1048576.
    return "mtools_skip_check=0\n"
           "mtools_lock_timeout=0\n"
           "mtools_twenty_four_hour_clock=1\n"
           "mtools_date_string=\"yyyy-mm-dd\"\n"
           "default_codepage=850\n"
           "drive q: file=\"/dev/fd/3\" offset="
        + std::to_string(offset) + "\n";
}

int memory_file(char const* name)
{
    return ::memfd_create(name, MFD_CLOEXEC);
}

bool write_all(int fd, std::string const& text)
{
    // A write may take only part of the text, so done marks where the next one begins. An
    // interrupted write is retried, and a write of 0 bytes counts as failure, which keeps the loop
    // from spinning.
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t const put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string read_from_start(int fd)
{
    std::string text;
    // The program wrote through a duplicate that shares this file position, which therefore stands
    // at the end of its text; without the seek nothing would be read. A failed read returns what
    // was gathered up to then.
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return text;
    char buffer[16 * 1024];
    for (;;) {
        ssize_t const got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// A copy of `fd` numbered above the ones the child is given, so that
// putting one in place never overwrites another still to be placed.
int high_copy(int fd)
{
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

std::vector<std::string> environment()
{
    char const* path = std::getenv("PATH");
    return {
        "MTOOLSRC=/dev/fd/4",
        // No user's ~/.mtoolsrc is read.
        "HOME=/nonexistent",
        // Long names come and go in UTF-8.
        "LC_ALL=C.UTF-8",
        std::string("PATH=") + (path != nullptr && path[0] != '\0' ? path : "/usr/bin:/bin"),
    };
}

}

namespace {

// A program started and not yet waited for, with the files it writes to.
struct Started {
    pid_t pid = -1;
    OwnedFd errors;
    OwnedFd output;
    bool output_captured = false;
    std::string program;
    std::string failure;
};

// Needs at least one argument, since the first names the program; both callers check that. It
// returns without waiting, and a failure is kept in the result for finish() to report.
Started start(MtoolsImage const& image, std::vector<std::string> const& arguments, int input_fd, int output_fd)
{
    Started started;
    started.program = arguments.front();
    OwnedFd config(memory_file("quorvane-mtoolsrc"));
    started.errors = OwnedFd(memory_file("quorvane-mtools-errors"));
    started.output_captured = output_fd < 0;
    if (started.output_captured)
        started.output = OwnedFd(memory_file("quorvane-mtools-output"));
    if (config.get() < 0 || started.errors.get() < 0 || (started.output_captured && started.output.get() < 0)
        || !write_all(config.get(), configuration(image.offset))) {
        started.failure = "cannot make the files an mtools program needs";
        return started;
    }
    // If config had been given number 3, placing the image at 3 would destroy it before it was
    // moved to 4. The copies close when this function returns; the program has its own by then.
    OwnedFd image_copy(high_copy(image.fd));
    OwnedFd config_copy(high_copy(config.get()));
    OwnedFd errors_copy(high_copy(started.errors.get()));
    OwnedFd output_copy(high_copy(started.output_captured ? started.output.get() : output_fd));
    OwnedFd input_copy(high_copy(input_fd));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input gives end of file at once, so a program that asks a question there cannot
    // hang waiting for an answer. The caller's input goes to 5 instead.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output_copy.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errors_copy.get(), 2);
    posix_spawn_file_actions_adddup2(&actions, image_copy.get(), 3);
    posix_spawn_file_actions_adddup2(&actions, config_copy.get(), 4);
    if (input_copy.get() >= 0)
        posix_spawn_file_actions_adddup2(&actions, input_copy.get(), 5);
    // Nothing else of this process reaches the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 6);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A signal mask and ignored signals survive exec. The program therefore starts with nothing
    // blocked, and SIGPIPE ends it even if this process ignores that signal. The flags set below
    // are what make the two sets count.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Held in a named variable because envp points into these strings until the spawn is done.
    std::vector<std::string> const variables = environment();
    std::vector<char*> envp;
    for (std::string const& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    int const spawned = posix_spawnp(&started.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        // A failed spawn may leave pid unspecified, so it is reset to stop finish() from waiting
        // on it.
        started.pid = -1;
        started.failure = started.program + ": cannot be started (is mtools installed?)";
    }
    return started;
}

MtoolsRun finish(Started& started)
{
    MtoolsRun run;
    if (started.pid < 0) {
        run.errors = started.failure;
        return run;
    }
    int status = 0;
    while (::waitpid(started.pid, &status, 0) < 0) {
        if (errno != EINTR)
            return run;
    }
    // An exit code of 1 gives 1; a program killed by a signal gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after the program has ended, so the text is complete. Memory files also take
    // output while nobody reads, where a full pipe would block the program.
    run.errors = read_from_start(started.errors.get());
    if (started.output_captured)
        run.output = read_from_start(started.output.get());
    return run;
}

}

// A negative input_fd means no input, and a negative output_fd means the output is captured. Both
// descriptors stay the caller's: only duplicates are closed here.
MtoolsRun run_mtools(MtoolsImage const& image, std::vector<std::string> const& arguments, int input_fd, int output_fd)
{
    if (arguments.empty())
        return {};
    Started started = start(image, arguments, input_fd, output_fd);
    return finish(started);
}

std::vector<MtoolsRun> run_mtools_together(MtoolsImage const& image, std::vector<std::vector<std::string>> const& commands)
{
    // The programs are all started before the first is waited for, so they run side by side.
    // Results follow the order of the commands, but an empty command yields none: with the second
    // of three empty, the third's result is at index 1.
    std::vector<Started> started;
    for (auto const& arguments : commands) {
        if (!arguments.empty())
            started.push_back(start(image, arguments, -1, -1));
    }
    std::vector<MtoolsRun> runs;
    for (Started& one : started)
        runs.push_back(finish(one));
    return runs;
}

int errno_of_mtools_failure(MtoolsRun const& run)
{
    struct Clue {
        char const* text;
        int error_number;
    };
    // Matching is case-sensitive and the first entry that fits wins. Leaving off the first letter
    // lets "isk full" match both "Disk full" and "disk full".
    static constexpr Clue clues[] = {
        { "not found", ENOENT },
        { "non empty", ENOTEMPTY },
        { "not empty", ENOTEMPTY },
        { "isk full", ENOSPC },
        { "No free", ENOSPC },
        { "No space", ENOSPC },
        { "Permission denied", EACCES },
        { "Read-only file system", EROFS },
        { "already exists", EEXIST },
    };
    for (Clue const& clue : clues) {
        if (run.errors.find(clue.text) != std::string::npos)
            return clue.error_number;
    }
    return EIO;
}

}
