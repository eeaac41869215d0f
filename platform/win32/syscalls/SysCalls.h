// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one seam between the Windows file layer and the host.
//
// Every system call of the layer goes through this table: those on the
// host's files, on disk images, on the descriptors it makes in memory and
// the starting of the programs it runs, so that a test can make any of them
// fail (a write with ENOSPC, an open with EACCES, a program that cannot be
// started) without a real full disk or a folder root cannot write to. No
// other file of the layer calls the host directly, and a test of the layer
// checks that none does. Paths here are host paths in UTF-8.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <cstdint>
#include <string>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace win32 {

struct SysCalls {
    std::function<int(char const* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, void* buffer, size_t count)> read;
    std::function<ssize_t(int fd, void const* buffer, size_t count)> write;
    std::function<int(int fd)> close;
    std::function<int(int fd)> fsync;
    std::function<int(char const* path, struct stat* result)> stat;
    std::function<int(char const* path, struct stat* result)> lstat;
    std::function<int(char const* from, char const* to)> rename;
    std::function<int(char const* path)> unlink;
    std::function<int(char const* path, mode_t mode)> mkdir;
    std::function<int(char const* path)> rmdir;
    std::function<int(char const* path, mode_t mode)> chmod;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<int(int fd, uid_t owner, gid_t group)> fchown;
    std::function<DIR*(char const* path)> opendir;
    std::function<struct dirent*(DIR* dir)> readdir;
    std::function<int(DIR* dir)> closedir;
    std::function<int(int fd, struct stat* result)> fstat;
    std::function<int(int dir_fd, char const* name, struct stat* result, int flags)> fstatat;
    std::function<int(DIR* dir)> dirfd;
    std::function<ssize_t(int fd, void* buffer, size_t count, off_t offset)> pread;
    std::function<off_t(int fd, off_t offset, int whence)> lseek;
    // fcntl with an integer argument (F_DUPFD_CLOEXEC, F_SETSIG, F_SETLEASE)
    // and with a lock (F_OFD_GETLK).
    std::function<int(int fd, int command, int argument)> fcntl;
    std::function<int(int fd, int command, struct flock* lock)> fcntl_lock;
    std::function<int(int fd, int operation)> flock;
    std::function<int(char const* path, struct statfs* result)> statfs;
    std::function<int(char const* path, int mode)> access;
    std::function<int(int dir_fd, char const* name, int flags, mode_t mode)> openat;
    std::function<DIR*(int fd)> fdopendir;
    std::function<ssize_t(char const* path, char* buffer, size_t size)> readlink;
    std::function<int(char const* target, char const* link)> symlink;
    // The canonical form of a path, or an empty string with errno set.
    std::function<std::string(char const* path)> realpath;
    // The host's current directory, or an empty string with errno set.
    std::function<std::string()> getcwd;
    std::function<int(char const* name, unsigned int flags)> memfd_create;
    std::function<pid_t()> getpid;
    std::function<uid_t()> geteuid;
    // posix_spawnp: 0 or the error number.
    std::function<int(pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
        posix_spawnattr_t const* attributes, char* const argv[], char* const envp[])>
        spawn;
    std::function<pid_t(pid_t pid, int* status, int options)> waitpid;
    std::function<int(pid_t pid, int signal)> kill;
    std::function<uid_t()> getuid;
    std::function<int(int flags)> inotify_init1;
    std::function<int(int fd, char const* path, uint32_t mask)> inotify_add_watch;
    std::function<ssize_t(int from_fd, off_t* from_offset, int to_fd, off_t* to_offset, size_t length, unsigned flags)>
        copy_file_range;
    std::function<void*(void* address, size_t length, int protection, int flags, int fd, off_t offset)> mmap;
    std::function<int(void* address, size_t length)> munmap;
    // Keeps a mapping of a file from ending the program: while it is
    // guarded, a page of it that the file no longer reaches (the file was
    // cut short after it was mapped), whose read would raise SIGBUS, is
    // replaced by a page of zeros, and the guard remembers that it was.
    // 0, or -1 with errno ENOSPC when too many mappings are guarded.
    std::function<int(void const* address, size_t length)> guard_mapping;
    // Whether a page of the guarded mapping at `address` was replaced.
    std::function<bool(void const* address)> mapping_cut_short;
    // Ends the guard of the mapping at `address`, once it is unmapped.
    std::function<void(void const* address)> unguard_mapping;
    // Waits `microseconds`; 0, or -1 with errno EINTR when a signal came.
    std::function<int(long microseconds)> sleep;
};

// The live table. Starts out holding the real calls.
SysCalls& sys_calls();

// Replaces entries of the live table for the lifetime of the object and puts
// the real ones back afterwards. For tests.
class ScopedSysCalls {
public:
    ScopedSysCalls();
    ~ScopedSysCalls();
    ScopedSysCalls(ScopedSysCalls const&) = delete;
    ScopedSysCalls& operator=(ScopedSysCalls const&) = delete;
    SysCalls& operator*() { return sys_calls(); }
    SysCalls* operator->() { return &sys_calls(); }

private:
    SysCalls m_saved;
};

}
