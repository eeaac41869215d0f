// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - finding the processes that hold an image.
#include "platform/win32/volumes/blocks/ImageLock.h"

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <csignal>
#include <fcntl.h>
#include <algorithm>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

bool is_number(char const* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// The program's name as it was started: the last part of its first
// argument ("qemu-system-x86_64"), where the kernel's own name for the
// process is cut at 15 characters; that one when there is no argument (a
// process that has rewritten it away).
std::string program_of(pid_t pid)
{
    std::string const process = "/proc/" + std::to_string(pid);
    std::string command_line;
    if (read_small_file((process + "/cmdline").c_str(), command_line) == 0) {
        std::string const first = command_line.substr(0, command_line.find('\0'));
        std::string name = first.substr(first.rfind('/') + 1);
        if (!name.empty())
            return name;
    }
    std::string name;
    read_small_file((process + "/comm").c_str(), name);
    return name.substr(0, name.find('\n'));
}

// The open flags of a process's descriptor, as /proc gives them.
std::optional<int> flags_of(std::string const& fdinfo)
{
    std::string text;
    if (read_small_file(fdinfo.c_str(), text) != 0)
        return std::nullopt;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t const end = std::min(text.find('\n', start), text.size());
        if (text.compare(start, 6, "flags:") == 0)
            return static_cast<int>(std::strtol(text.c_str() + start + 6, nullptr, 8));
        start = end + 1;
    }
    return std::nullopt;
}

// What failed, with the system's reason.
std::string reason(char const* what)
{
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

// The next entry of a listing; a null with errno set is a listing that
// failed, not its end.
dirent const* next_entry(DIR* listing)
{
    errno = 0;
    return sys_calls().readdir(listing);
}

struct Holder {
    pid_t pid;
    bool writes;
};

// The processes other than this one that have the file open, and whether
// one of them may write it. Only the processes whose descriptors this user
// may read are seen; `saw_all` tells whether that was every process.
// `failed` says why the walk itself failed (a listing of /proc or of a
// process's descriptors that could not be read, a matching descriptor whose
// mode could not be read): then nobody can be said to hold the file, and it
// is never taken for "nobody". `also_skipped`, when given, is a process of
// the layer's own (the daemon that exports the image) whose hold is no one
// else's.
std::optional<Holder> other_holder(struct stat const& image, bool writers_only, bool& saw_all, std::string& failed,
    pid_t also_skipped = 0)
{
    saw_all = false;
    DIR* proc = sys_calls().opendir("/proc");
    if (proc == nullptr) {
        failed = reason("the list of processes could not be read");
        return std::nullopt;
    }
    saw_all = true;
    std::optional<Holder> found;
    pid_t const self = sys_calls().getpid();
    while (dirent const* process = next_entry(proc)) {
        if (!is_number(process->d_name))
            continue;
        auto const pid = static_cast<pid_t>(std::atol(process->d_name));
        if (pid == self || pid == also_skipped)
            continue;
        // Looked up from the process's own folder, which is cheaper than a
        // whole path for each of its descriptors.
        // A process that ended meanwhile holds nothing; one whose
        // descriptors may not be read is not seen.
        FileDescriptor const folder(
            sys_calls().openat(sys_calls().dirfd(proc), process->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!folder.valid()) {
            saw_all = saw_all && errno == ENOENT;
            continue;
        }
        FileDescriptor fds_fd(sys_calls().openat(folder.get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!fds_fd.valid())
            saw_all = saw_all && errno == ENOENT;
        DIR* fds = fds_fd.valid() ? sys_calls().fdopendir(fds_fd.get()) : nullptr;
        if (fds == nullptr) {
            if (fds_fd.valid() && failed.empty())
                failed = reason("the open files of a process could not be listed");
            continue;
        }
        // The listing owns the descriptor now.
        fds_fd.release();
        while (dirent const* fd = next_entry(fds)) {
            if (!is_number(fd->d_name))
                continue;
            struct stat info {};
            if (sys_calls().fstatat(sys_calls().dirfd(fds), fd->d_name, &info, 0) != 0 || info.st_dev != image.st_dev
                || info.st_ino != image.st_ino)
                continue;
            auto const flags = flags_of(std::string("/proc/") + process->d_name + "/fdinfo/" + fd->d_name);
            if (!flags && failed.empty())
                failed = "how a process has the image open could not be read";
            bool const writes = flags && (*flags & O_ACCMODE) != O_RDONLY;
            if (writes || (!writers_only && !found))
                found = Holder { pid, writes };
            if (writes)
                break;
        }
        if (errno != 0 && failed.empty() && !(found && found->writes))
            failed = reason("the open files of a process could not be listed to the end");
        sys_calls().closedir(fds);
        if (found && found->writes)
            break;
    }
    if (errno != 0 && failed.empty() && !(found && found->writes))
        failed = reason("the list of processes could not be read to the end");
    sys_calls().closedir(proc);
    return found;
}

// What a lock probe found: held by another process or not, or the probe
// failed, and then why (never taken as "not held").
struct LockProbe {
    bool held = false;
    std::string failed;
};


// flock locks, tried on a descriptor of our own and let go at once.
LockProbe flocked_by_another(int fd)
{
    FileDescriptor const own(sys_calls().open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC, 0));
    if (!own.valid())
        return { false, reason("the image could not be opened again to try its lock") };
    if (sys_calls().flock(own.get(), LOCK_EX | LOCK_NB) == 0)
        return {};
    if (errno == EWOULDBLOCK)
        return { true, {} };
    return { false, reason("its lock could not be tried") };
}

LockProbe locked_by_another(int fd)
{
    // Open-file-description and POSIX locks: is there one a write lock over
    // the whole file would meet? Neither kind is held by this process.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (sys_calls().fcntl_lock(fd, F_OFD_GETLK, &probe) != 0)
        return { false, reason("its locks could not be asked for") };
    if (probe.l_type != F_UNLCK)
        return { true, {} };

    return flocked_by_another(fd);
}

// The answer when the look itself failed: nobody can be said to hold it.
ImageUser look_failed(std::string why)
{
    ImageUser unknown;
    unknown.cannot_tell = true;
    unknown.look_failed = std::move(why);
    return unknown;
}

}

std::optional<ImageUser> image_user(int fd)
{
    struct stat image {};
    if (sys_calls().fstat(fd, &image) != 0)
        return look_failed(reason("its information could not be read"));
    LockProbe const lock = locked_by_another(fd);
    if (!lock.failed.empty())
        return look_failed(lock.failed);
    if (lock.held) {
        ImageUser user;
        user.how = "holds a lock on it";
        // Only the holder's name is looked for: the lock already says the
        // image is held, so a walk that fails only leaves the name out.
        bool saw_all = false;
        std::string name_failed;
        if (auto const holder = other_holder(image, false, saw_all, name_failed)) {
            user.pid = holder->pid;
            user.program = program_of(holder->pid);
        }
        return user;
    }
    // A read lease is granted only while nobody has the file open for
    // writing: one call answers what a walk through every process's
    // descriptors would. Where leases cannot be had (a file of another
    // owner, a file system without them) the walk is made.
    // Should another program open the file for writing in the moment the
    // lease is held, the kernel tells the holder with a signal: SIGURG,
    // which is ignored unless caught, rather than SIGIO, which would end
    // the program. The lease is taken on a descriptor of its own, closed
    // right after, so that it is let go even when letting it go fails: a
    // lease left held would stop the next program that opens the image for
    // writing (mtools) until the kernel breaks it, most of a minute later.
    FileDescriptor const leased(sys_calls().open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC, 0));
    int const lease_fd = leased.valid() ? leased.get() : fd;
    sys_calls().fcntl(lease_fd, F_SETSIG, SIGURG);
    if (sys_calls().fcntl(lease_fd, F_SETLEASE, F_RDLCK) == 0) {
        sys_calls().fcntl(lease_fd, F_SETLEASE, F_UNLCK);
        return std::nullopt;
    }
    bool const someone_writes = errno == EAGAIN;
    bool saw_all = false;
    std::string failed;
    if (auto const writer = other_holder(image, true, saw_all, failed); writer && writer->writes)
        return ImageUser { writer->pid, program_of(writer->pid), "has it open for writing" };
    if (someone_writes)
        return ImageUser { 0, {}, "has it open for writing" };
    if (!failed.empty())
        return look_failed(failed);
    // Processes were hidden: a holder may be among them if anyone but this
    // user may write the image.
    bool const others_may_write = image.st_uid != sys_calls().geteuid() || (image.st_mode & 0022) != 0;
    if (!saw_all && others_may_write) {
        ImageUser unknown;
        unknown.cannot_tell = true;
        return unknown;
    }
    return std::nullopt;
}

std::optional<ImageUser> image_user_besides(int fd, pid_t writer)
{
    struct stat image {};
    if (sys_calls().fstat(fd, &image) != 0)
        return look_failed(reason("its information could not be read"));
    LockProbe const lock = flocked_by_another(fd);
    if (!lock.failed.empty())
        return look_failed(lock.failed);
    if (lock.held) {
        ImageUser user;
        user.how = "holds a lock on it";
        // Only the holder's name is looked for, as above.
        bool saw_all = false;
        std::string name_failed;
        if (auto const holder = other_holder(image, false, saw_all, name_failed, writer)) {
            user.pid = holder->pid;
            user.program = program_of(holder->pid);
        }
        return user;
    }
    bool saw_all = false;
    std::string failed;
    if (auto const other = other_holder(image, true, saw_all, failed, writer); other && other->writes)
        return ImageUser { other->pid, program_of(other->pid), "has it open for writing" };
    if (!failed.empty())
        return look_failed(failed);
    // As for an image held by no daemon: hidden processes may hold it when
    // anyone but this user may write it.
    bool const others_may_write = image.st_uid != sys_calls().geteuid() || (image.st_mode & 0022) != 0;
    if (!saw_all && others_may_write) {
        ImageUser unknown;
        unknown.cannot_tell = true;
        return unknown;
    }
    return std::nullopt;
}

}
