// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - finding the processes that hold an image.
#include "platform/win32/ImageLock.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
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

std::string program_of(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The open flags of a process's descriptor, as /proc gives them.
std::optional<int> flags_of(std::string const& fdinfo)
{
    std::ifstream in(fdinfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags:", 0) == 0)
            return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    return std::nullopt;
}

struct Holder {
    pid_t pid;
    bool writes;
};

// The processes other than this one that have the file open, and whether
// one of them may write it. Only the processes whose descriptors this user
// may read are seen.
std::optional<Holder> other_holder(struct stat const& image, bool writers_only)
{
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return std::nullopt;
    std::optional<Holder> found;
    pid_t const self = ::getpid();
    while (dirent const* process = ::readdir(proc)) {
        if (!is_number(process->d_name))
            continue;
        auto const pid = static_cast<pid_t>(std::atol(process->d_name));
        if (pid == self)
            continue;
        // Looked up from the process's own folder, which is cheaper than a
        // whole path for each of its descriptors.
        int const folder = ::openat(::dirfd(proc), process->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;
        int const fds_fd = ::openat(folder, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* fds = fds_fd < 0 ? nullptr : ::fdopendir(fds_fd);
        if (fds == nullptr) {
            if (fds_fd >= 0)
                ::close(fds_fd);
            ::close(folder);
            continue;
        }
        while (dirent const* fd = ::readdir(fds)) {
            if (!is_number(fd->d_name))
                continue;
            struct stat info {};
            if (::fstatat(::dirfd(fds), fd->d_name, &info, 0) != 0 || info.st_dev != image.st_dev
                || info.st_ino != image.st_ino)
                continue;
            auto const flags = flags_of(std::string("/proc/") + process->d_name + "/fdinfo/" + fd->d_name);
            bool const writes = flags && (*flags & O_ACCMODE) != O_RDONLY;
            if (writes || (!writers_only && !found))
                found = Holder { pid, writes };
            if (writes)
                break;
        }
        ::closedir(fds);
        ::close(folder);
        if (found && found->writes)
            break;
    }
    ::closedir(proc);
    return found;
}

bool locked_by_another(int fd)
{
    // Open-file-description and POSIX locks: is there one a write lock over
    // the whole file would meet? Neither kind is held by this process.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;

    // flock locks, tried on a descriptor of our own and let go at once.
    int const own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0)
        return false;
    bool const taken = ::flock(own, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(own);
    return taken;
}

}

std::optional<ImageUser> image_user(int fd)
{
    struct stat image {};
    if (::fstat(fd, &image) != 0)
        return std::nullopt;
    if (locked_by_another(fd)) {
        ImageUser user;
        user.how = "holds a lock on it";
        if (auto const holder = other_holder(image, false)) {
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
    // the program.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return std::nullopt;
    }
    bool const someone_writes = errno == EAGAIN;
    if (auto const writer = other_holder(image, true); writer && writer->writes)
        return ImageUser { writer->pid, program_of(writer->pid), "has it open for writing" };
    if (someone_writes)
        return ImageUser { 0, {}, "has it open for writing" };
    return std::nullopt;
}

}
