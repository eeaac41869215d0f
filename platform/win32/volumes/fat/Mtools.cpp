// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - starting an mtools program and collecting what it says.
#include "platform/win32/volumes/fat/Mtools.h"

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win32 {

namespace {

// What the programs are told: their checks on, no waiting for a lock (the
// layer has made sure nobody else holds the image), dates and times in one
// fixed form for the listings, and code page 850 for short names (the DOS
// code page that spells every letter of Windows-1252). The image itself is
// given on the command line.
constexpr char const* configuration = "mtools_skip_check=0\n"
                                      "mtools_lock_timeout=0\n"
                                      "mtools_twenty_four_hour_clock=1\n"
                                      "mtools_date_string=\"yyyy-mm-dd\"\n"
                                      "default_codepage=850\n";

int memory_file(char const* name)
{
    return sys_calls().memfd_create(name, MFD_CLOEXEC);
}

// The configuration, written once into a file in memory that every program
// opens afresh as /dev/fd/4; -1 while it cannot be made.
int configuration_file()
{
    static FileDescriptor file;
    if (!file.valid()) {
        FileDescriptor made(memory_file("quorvane-mtoolsrc"));
        if (made.valid() && write_all(made.get(), configuration) == 0)
            file = std::move(made);
    }
    return file.get();
}

// Where a program is on the PATH, found once: each start then spares the
// search through the folders before it.
std::string program_path(std::string const& program, std::string const& search_path)
{
    static std::map<std::string, std::string> found;
    if (auto const known = found.find(program); known != found.end())
        return known->second;
    std::size_t start = 0;
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string::npos)
            end = search_path.size();
        std::string const folder = search_path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string const candidate = folder + "/" + program;
        if (sys_calls().access(candidate.c_str(), X_OK) == 0)
            return found[program] = candidate;
    }
    // Not found: the start searches itself, and fails as it would.
    return program;
}

// A copy of `fd` numbered above the ones the child is given, so that
// putting one in place never overwrites another still to be placed.
int high_copy(int fd)
{
    return fd < 0 ? -1 : sys_calls().fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

std::string search_path()
{
    char const* path = std::getenv("PATH");
    return path != nullptr && path[0] != '\0' ? path : "/usr/bin:/bin";
}

std::vector<std::string> environment()
{
    return {
        "MTOOLSRC=/dev/fd/4",
        // No user's ~/.mtoolsrc is read.
        "HOME=/nonexistent",
        // Long names come and go in UTF-8; the rest of the locale is C's,
        // which a program has without reading a file.
        "LC_CTYPE=C.UTF-8",
        "PATH=" + search_path(),
    };
}

}

namespace {

// A program started and not yet waited for, with the files it writes to.
struct Started {
    pid_t pid = -1;
    FileDescriptor errors;
    FileDescriptor output;
    bool output_captured = false;
    std::string program;
    std::string failure;
};

Started start(MtoolsImage const& image, std::vector<std::string> const& arguments, int input_fd, int output_fd)
{
    Started started;
    started.program = arguments.front();
    int const config = configuration_file();
    started.errors = FileDescriptor(memory_file("quorvane-mtools-errors"));
    started.output_captured = output_fd < 0;
    if (started.output_captured)
        started.output = FileDescriptor(memory_file("quorvane-mtools-output"));
    if (config < 0 || started.errors.get() < 0 || (started.output_captured && started.output.get() < 0)) {
        started.failure = "cannot make the files an mtools program needs";
        return started;
    }
    FileDescriptor image_copy(high_copy(image.fd));
    FileDescriptor config_copy(high_copy(config));
    FileDescriptor errors_copy(high_copy(started.errors.get()));
    FileDescriptor output_copy(high_copy(started.output_captured ? started.output.get() : output_fd));
    FileDescriptor input_copy(high_copy(input_fd));
    // A descriptor that cannot be given would leave the program this
    // process's own in its place: what it wrote would be lost, and an empty
    // answer taken for an empty folder.
    if (!image_copy.valid() || !config_copy.valid() || !errors_copy.valid() || !output_copy.valid()
        || (input_fd >= 0 && !input_copy.valid())) {
        started.failure = "cannot give an mtools program the files it needs";
        return started;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The image's option straight after the program's name, before any of
    // its own, so that an argument never takes it for a name.
    std::string const image_option = "/dev/fd/3@@" + std::to_string(image.offset);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(arguments.front().c_str()));
    argv.push_back(const_cast<char*>("-i"));
    argv.push_back(const_cast<char*>(image_option.c_str()));
    for (std::size_t i = 1; i < arguments.size(); ++i)
        argv.push_back(const_cast<char*>(arguments[i].c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> const variables = environment();
    std::vector<char*> envp;
    for (std::string const& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    std::string const program = program_path(arguments.front(), search_path());
    int const spawned = sys_calls().spawn(&started.pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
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
    while (sys_calls().waitpid(started.pid, &status, 0) < 0) {
        if (errno == EINTR)
            continue;
        // The program's end cannot be waited for, so what it did cannot be
        // known, and the run fails. A child that is no longer this
        // process's (ECHILD: reaped elsewhere) is not signalled, since its
        // number may be another process's by now; any other is stopped and
        // reaped, so that neither a running program nor a dead one's entry
        // is left behind.
        int const error_number = errno;
        if (error_number == ECHILD) {
            run.errors = started.program + ": its end could not be waited for (" + std::strerror(error_number) + ")";
            return run;
        }
        sys_calls().kill(started.pid, SIGKILL);
        while (sys_calls().waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.errors = started.program + ": its end could not be waited for (" + std::strerror(error_number)
            + "), so it was stopped";
        return run;
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int error_number = read_from_start(started.errors.get(), run.errors);
    if (error_number == 0 && started.output_captured)
        error_number = read_from_start(started.output.get(), run.output);
    if (error_number != 0) {
        // What the program said cannot be known, so neither can whether it
        // did what it was asked.
        run.status = -1;
        run.errors = started.program + ": what it wrote cannot be read back (" + std::strerror(error_number) + ")";
    }
    return run;
}

}

MtoolsRun run_mtools(MtoolsImage const& image, std::vector<std::string> const& arguments, int input_fd, int output_fd)
{
    if (arguments.empty())
        return {};
    Started started = start(image, arguments, input_fd, output_fd);
    return finish(started);
}

struct MtoolsStarted::Programs {
    std::vector<Started> started;
};

MtoolsStarted::MtoolsStarted(MtoolsImage const& image, std::vector<std::vector<std::string>> const& commands)
    : m_programs(std::make_unique<Programs>())
{
    for (auto const& arguments : commands) {
        if (!arguments.empty())
            m_programs->started.push_back(start(image, arguments, -1, -1));
    }
}

MtoolsStarted::~MtoolsStarted()
{
    finish();
}

std::vector<MtoolsRun> MtoolsStarted::finish()
{
    std::vector<MtoolsRun> runs;
    for (Started& one : m_programs->started)
        runs.push_back(win32::finish(one));
    m_programs->started.clear();
    return runs;
}

std::vector<MtoolsRun> run_mtools_together(MtoolsImage const& image, std::vector<std::vector<std::string>> const& commands)
{
    return MtoolsStarted(image, commands).finish();
}

int errno_of_mtools_failure(MtoolsRun const& run)
{
    struct Clue {
        char const* text;
        int error_number;
    };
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
