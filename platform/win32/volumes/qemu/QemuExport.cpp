// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - starting and stopping qemu-storage-daemon.
#include "platform/win32/volumes/qemu/QemuExport.h"

#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/qemu/RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace win32 {

namespace {

// Runs qemu-storage-daemon to show a disk image as a raw file, and takes it down again. A start
// makes an empty file as mount point, launches the daemon, then learns its process from the pid
// file and opens the view. Launching waits for the first process to exit and collects its error
// output, from which the user's message is cut. Stopping works from a process number and a mount
// point alone, so it also serves daemons that no object here started. The mount point file
// outlives a stop and is used again by the next start.
constexpr long fuse_super_magic = 0x65735546;

// An empty PATH counts as unset. on_path() searches the same value that run() gives the child.
std::string search_path()
{
    char const* path = std::getenv("PATH");
    return path != nullptr && path[0] != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
}

bool on_path(char const* program)
{
    std::string const folders = search_path();
    // "/bin:/usr/bin" is 13 long: the parts start at 0 and 5, and the next start, 14, ends the
    // loop. Empty parts, which a shell takes as the current folder, are passed over.
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string const folder = folders.substr(start, end - start);
        if (!folder.empty() && sys_calls().access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The status is the exit code, or -1 when the program did not start, could not be waited for or
// was ended by a signal.
struct Ran {
    int status = -1;
    std::string errors;
};

// Starts a program with an argument vector and a clean environment (the
// search path, and messages in English for the layer to read) in a process
// group of its own, so that a signal to the program's group (Ctrl+C in its
// terminal, a terminal closed) is the program's to handle and not its
// helper's. It reads nothing, its output goes nowhere and its error output
// goes to `errors`; it runs in `folder` when one is given. 0 and its
// process in `pid`, or the error number.
int start_program(std::vector<std::string> const& arguments, int errors, std::string const& folder, pid_t& pid)
{
    FileDescriptor errors_copy(sys_calls().fcntl(errors, F_DUPFD_CLOEXEC, 10));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors_copy.get(), 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    for (int const signal : { SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGURG })
        sigaddset(&default_signals, signal);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> const variables = { "PATH=" + search_path(), "LC_ALL=C", "HOME=/nonexistent" };
    std::vector<char*> envp;
    for (std::string const& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    int const spawned = sys_calls().spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned;
}

// Runs a program as start_program() starts it and waits for it to end;
// what it said on its error output is given back.
Ran run(std::vector<std::string> const& arguments)
{
    Ran ran;
    FileDescriptor errors(sys_calls().memfd_create("quorvane-qemu-errors", MFD_CLOEXEC));
    if (!errors.valid()) {
        ran.errors = std::strerror(errno);
        return ran;
    }
    pid_t pid = -1;
    if (int const spawned = start_program(arguments, errors.get(), {}, pid); spawned != 0) {
        ran.errors = arguments.front() + " cannot be started: " + std::strerror(spawned);
        return ran;
    }
    int status = 0;
    while (sys_calls().waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return ran;
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    read_from_start(errors.get(), ran.errors);
    return ran;
}

// A string as JSON writes it.
std::string json(std::string const& text)
{
    std::string quoted = "\"";
    for (unsigned char const c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// "qemu-storage-daemon: --blockdev {...}: Could not open 'a'" becomes "Could not open 'a'".
std::string first_line(std::string const& text)
{
    std::string line = text.substr(0, text.find('\n'));
    // QEMU starts each message with its own name.
    constexpr char const own_name[] = "qemu-storage-daemon: ";
    if (line.compare(0, sizeof own_name - 1, own_name) == 0)
        line.erase(0, sizeof own_name - 1);
    // Then the option it was given, which says nothing to the user.
    if (line.compare(0, 2, "--") == 0) {
        if (std::size_t const end = line.find("}: "); end != std::string::npos)
            line.erase(0, end + 3);
    }
    return line;
}

// Whether the process is gone (or a zombie, which only its parent's wait
// takes away).
bool process_gone(pid_t pid)
{
    std::string stat;
    if (read_small_file(("/proc/" + std::to_string(pid) + "/stat").c_str(), stat) != 0)
        return true;
    // The text runs like "123 (name) S ...". The name may hold a ')' itself, so the last one
    // counts, and the state letter stands two further on.
    std::size_t const name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() || stat[name_end + 2] == 'Z'
        || stat[name_end + 2] == 'X';
}

bool exporting_onto(pid_t pid, std::string const& mount_point)
{
    std::string command_line;
    if (read_small_file(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), command_line) != 0)
        return false;
    // The quotes that json() adds are part of the match, so a longer path that merely contains
    // this one does not pass.
    return command_line.find("qemu-storage-daemon") != std::string::npos
        && command_line.find(json(mount_point)) != std::string::npos;
}

// Polls, because the daemon has detached and is no child to wait for. Ten seconds make up to
// 20,000 sleeps; the last look catches an end during the final one.
bool waited_for(pid_t pid, long microseconds)
{
    constexpr long step = 500;
    for (long waited = 0; waited < microseconds; waited += step) {
        if (process_gone(pid))
            return true;
        sys_calls().sleep(step);
    }
    return process_gone(pid);
}

// A FUSE mount, or one whose daemon is gone (which answers nothing).
bool still_mounted(std::string const& mount_point)
{
    struct statfs info {};
    if (sys_calls().statfs(mount_point.c_str(), &info) != 0)
        return errno == ENOTCONN;
    return info.f_type == fuse_super_magic;
}

}

std::string fuse_unusable()
{
    if (sys_calls().access("/dev/fuse", R_OK | W_OK) != 0) {
        return errno == ENOENT ? "this system has no /dev/fuse (a container may leave it out)"
                               : "/dev/fuse may not be opened by you (" + std::string(std::strerror(errno)) + ")";
    }
    if (!on_path("fusermount3"))
        return "fusermount3 is not installed (Debian's package fuse3)";
    if (!on_path("setpriv"))
        return "setpriv is not installed (Debian's package util-linux)";
    if (!on_path("qemu-storage-daemon"))
        return "qemu-storage-daemon is not installed (Debian's package qemu-system-common)";
    return {};
}

void stop_daemon(pid_t pid, std::string const& mount_point)
{
    // A number of 0 must not reach kill(), which would signal this program's own process group.
    if (pid > 0 && exporting_onto(pid, mount_point)) {
        sys_calls().kill(pid, SIGTERM);
        // A daemon writes out what it keeps of the image and closes it;
        // one that does not end in time is ended.
        if (!waited_for(pid, 10'000'000)) {
            sys_calls().kill(pid, SIGKILL);
            waited_for(pid, 2'000'000);
        }
    }
    // Checked whether or not a process was stopped, as a killed daemon can leave its mount behind.
    // "-z" detaches it even while something has it open.
    if (still_mounted(mount_point))
        run({ "fusermount3", "-u", "-z", mount_point });
}

QemuExport::~QemuExport()
{
    stop();
}

int QemuExport::start(std::string const& image_path, std::string const& driver, bool writable, std::string& error)
{
    stop();
    std::string const& folder = runtime_folder(error);
    if (folder.empty())
        return EACCES;
    std::string const absolute = sys_calls().realpath(image_path.c_str());
    if (absolute.empty()) {
        error = std::strerror(errno);
        return errno;
    }
    static unsigned made = 0;
    std::string const mount_point
        = folder + "/" + std::to_string(sys_calls().getpid()) + "-" + std::to_string(++made) + ".disk";
    {
        FileDescriptor const made_file(
            sys_calls().open(mount_point.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!made_file.valid()) {
            error = "cannot make " + mount_point + ": " + std::strerror(errno);
            return errno;
        }
    }
    m_mount_point = mount_point;
    FileDescriptor errors(sys_calls().memfd_create("quorvane-qemu-errors", MFD_CLOEXEC));
    if (!errors.valid()) {
        int const error_number = errno;
        error = std::strerror(error_number);
        forget_mount_point();
        return error_number;
    }
    std::string const read_only = writable ? "false" : "true";
    // Read-only, every permission is shared: a virtual machine may start
    // on the image meanwhile. (QEMU opens a backing file read-only and
    // shared whatever the image.)
    std::string const sharing = writable ? "" : ",\"force-share\":true";
    // The daemon is this program's child for its whole life and is sent
    // SIGTERM when the program ends, however it ends (setpriv sets that
    // before it becomes the daemon), so that QEMU finishes what it is
    // writing and closes the image. It runs in the image's own folder,
    // from where QEMU resolves the relative names inside the image
    // (backing files, data files) as it does for a virtual machine.
    std::string const image_folder = absolute.substr(0, std::max<std::size_t>(absolute.rfind('/'), 1));
    std::vector<std::string> const arguments = {
        "setpriv",
        "--pdeathsig",
        "TERM",
        "--",
        "qemu-storage-daemon",
        "--blockdev",
        "{\"driver\":\"file\",\"node-name\":\"file\",\"filename\":" + json(absolute) + ",\"read-only\":" + read_only
            + sharing + "}",
        "--blockdev",
        "{\"driver\":" + json(driver) + ",\"node-name\":\"disk\",\"file\":\"file\",\"read-only\":" + read_only + sharing
            + "}",
        "--export",
        "{\"type\":\"fuse\",\"id\":\"view\",\"node-name\":\"disk\",\"mountpoint\":" + json(m_mount_point)
            + ",\"writable\":" + (writable ? "true" : "false") + ",\"allow-other\":\"off\"}",
    };
    pid_t pid = -1;
    if (int const spawned = start_program(arguments, errors.get(), image_folder, pid); spawned != 0) {
        error = "qemu-storage-daemon cannot be started: " + std::string(std::strerror(spawned));
        forget_mount_point();
        return spawned;
    }
    m_pid = pid;
    // Up once its view is mounted; or it ended, saying why.
    for (long waited = 0;; waited += 200) {
        int status = 0;
        pid_t const ended = sys_calls().waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid || (ended < 0 && errno != EINTR)) {
            m_pid = 0;
            read_from_start(errors.get(), error);
            error = first_line(error);
            if (error.empty())
                error = "qemu-storage-daemon ended with status "
                    + std::to_string(ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            forget_mount_point();
            return EIO;
        }
        if (still_mounted(m_mount_point))
            break;
        if (waited > 30'000'000) {
            error = "qemu-storage-daemon did not show the image within 30 seconds";
            stop();
            return ETIMEDOUT;
        }
        sys_calls().sleep(200);
    }
    m_writable = writable;
    m_view = FileDescriptor(sys_calls().open(m_mount_point.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0));
    struct stat info {};
    if (!m_view.valid() || sys_calls().fstat(m_view.get(), &info) != 0) {
        int const error_number = errno != 0 ? errno : EIO;
        error = "the view of the image cannot be opened: " + std::string(std::strerror(error_number));
        stop();
        return error_number;
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

bool QemuExport::alive(bool ask_the_mount)
{
    if (!running())
        return false;
    int status = 0;
    pid_t const ended = sys_calls().waitpid(m_pid, &status, WNOHANG);
    if (ended == m_pid || (ended < 0 && errno != EINTR)) {
        // Gone (killed, or crashed): its mount answers nothing any more.
        m_pid = 0;
        stop();
        return false;
    }
    // A daemon that is ending may not have been reaped yet, while its
    // mount already answers nothing.
    struct statfs info {};
    if (ask_the_mount
        && (sys_calls().statfs(m_mount_point.c_str(), &info) != 0 || info.f_type != fuse_super_magic)) {
        stop();
        return false;
    }
    return true;
}

int QemuExport::stop()
{
    m_view.close();
    if (running()) {
        pid_t const pid = m_pid;
        m_pid = 0;
        sys_calls().kill(pid, SIGTERM);
        // A daemon writes out what it keeps of the image and closes it;
        // one that does not end in time is ended.
        if (!waited_for(pid, 10'000'000)) {
            sys_calls().kill(pid, SIGKILL);
            waited_for(pid, 2'000'000);
        }
        int status = 0;
        while (sys_calls().waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_writable = false;
    forget_mount_point();
    return 0;
}

void QemuExport::forget_mount_point()
{
    if (m_mount_point.empty())
        return;
    if (still_mounted(m_mount_point))
        run({ "fusermount3", "-u", "-z", m_mount_point });
    sys_calls().unlink(m_mount_point.c_str());
    m_mount_point.clear();
}

}
