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
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win32 {

namespace {

// What the programs are told: their checks on, no waiting for a lock (the
// layer has made sure nobody else holds the image), dates and times in one
// fixed form for the listings, code page 850 for short names (the DOS code
// page that spells every letter of Windows-1252), and the image as drive q:.
std::string configuration(std::uint64_t offset)
{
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
    return sys_calls().memfd_create(name, MFD_CLOEXEC);
}

// A copy of `fd` numbered above the ones the child is given, so that
// putting one in place never overwrites another still to be placed.
int high_copy(int fd)
{
    return fd < 0 ? -1 : sys_calls().fcntl(fd, F_DUPFD_CLOEXEC, 10);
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
    FileDescriptor config(memory_file("quorvane-mtoolsrc"));
    started.errors = FileDescriptor(memory_file("quorvane-mtools-errors"));
    started.output_captured = output_fd < 0;
    if (started.output_captured)
        started.output = FileDescriptor(memory_file("quorvane-mtools-output"));
    if (config.get() < 0 || started.errors.get() < 0 || (started.output_captured && started.output.get() < 0)
        || write_all(config.get(), configuration(image.offset)) != 0) {
        started.failure = "cannot make the files an mtools program needs";
        return started;
    }
    FileDescriptor image_copy(high_copy(image.fd));
    FileDescriptor config_copy(high_copy(config.get()));
    FileDescriptor errors_copy(high_copy(started.errors.get()));
    FileDescriptor output_copy(high_copy(started.output_captured ? started.output.get() : output_fd));
    FileDescriptor input_copy(high_copy(input_fd));
    // A copy that could not be made would leave the program with another
    // file, or one of this process's, as its image or its output.
    if (!image_copy.valid() || !config_copy.valid() || !errors_copy.valid() || !output_copy.valid()
        || (input_fd >= 0 && !input_copy.valid())) {
        started.failure = "cannot make the files an mtools program needs";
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

    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> const variables = environment();
    std::vector<char*> envp;
    for (std::string const& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    int const spawned = sys_calls().spawn(&started.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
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
        if (errno != EINTR)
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

std::vector<MtoolsRun> run_mtools_together(MtoolsImage const& image, std::vector<std::vector<std::string>> const& commands)
{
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
