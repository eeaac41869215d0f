// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the live system-call table and its test override.
#include "platform/win32/syscalls/SysCalls.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <ctime>
#include <memory>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win32 {

namespace {

SysCalls real_sys_calls()
{
    SysCalls calls;
    calls.open = [](char const* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.read = [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); };
    calls.write = [](int fd, void const* buffer, size_t count) { return ::write(fd, buffer, count); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.stat = [](char const* path, struct stat* result) { return ::stat(path, result); };
    calls.lstat = [](char const* path, struct stat* result) { return ::lstat(path, result); };
    calls.rename = [](char const* from, char const* to) { return ::rename(from, to); };
    calls.unlink = [](char const* path) { return ::unlink(path); };
    calls.mkdir = [](char const* path, mode_t mode) { return ::mkdir(path, mode); };
    calls.rmdir = [](char const* path) { return ::rmdir(path); };
    calls.chmod = [](char const* path, mode_t mode) { return ::chmod(path, mode); };
    calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
    calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
    calls.opendir = [](char const* path) { return ::opendir(path); };
    calls.readdir = [](DIR* dir) { return ::readdir(dir); };
    calls.closedir = [](DIR* dir) { return ::closedir(dir); };
    calls.fstat = [](int fd, struct stat* result) { return ::fstat(fd, result); };
    calls.fstatat = [](int dir_fd, char const* name, struct stat* result, int flags) {
        return ::fstatat(dir_fd, name, result, flags);
    };
    calls.dirfd = [](DIR* dir) { return ::dirfd(dir); };
    calls.pread = [](int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); };
    calls.lseek = [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); };
    calls.fcntl = [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); };
    calls.fcntl_lock = [](int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); };
    calls.flock = [](int fd, int operation) { return ::flock(fd, operation); };
    calls.statfs = [](char const* path, struct statfs* result) { return ::statfs(path, result); };
    calls.access = [](char const* path, int mode) { return ::access(path, mode); };
    calls.openat = [](int dir_fd, char const* name, int flags, mode_t mode) { return ::openat(dir_fd, name, flags, mode); };
    calls.fdopendir = [](int fd) { return ::fdopendir(fd); };
    calls.readlink = [](char const* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); };
    calls.symlink = [](char const* target, char const* link) { return ::symlink(target, link); };
    calls.realpath = [](char const* path) {
        std::unique_ptr<char, decltype(&std::free)> const resolved(::realpath(path, nullptr), &std::free);
        return resolved ? std::string(resolved.get()) : std::string();
    };
    calls.getcwd = [] {
        std::unique_ptr<char, decltype(&std::free)> const cwd(::getcwd(nullptr, 0), &std::free);
        return cwd ? std::string(cwd.get()) : std::string();
    };
    calls.memfd_create = [](char const* name, unsigned int flags) { return ::memfd_create(name, flags); };
    calls.getpid = [] { return ::getpid(); };
    calls.geteuid = [] { return ::geteuid(); };
    calls.spawn = [](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                      posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
        return ::posix_spawnp(pid, file, actions, attributes, argv, envp);
    };
    calls.waitpid = [](pid_t pid, int* status, int options) { return ::waitpid(pid, status, options); };
    calls.kill = [](pid_t pid, int signal) { return ::kill(pid, signal); };
    calls.getuid = [] { return ::getuid(); };
    calls.inotify_init1 = [](int flags) { return ::inotify_init1(flags); };
    calls.inotify_add_watch = [](int fd, char const* path, uint32_t mask) { return ::inotify_add_watch(fd, path, mask); };
    calls.sleep = [](long microseconds) {
        struct timespec const wait { microseconds / 1000000, (microseconds % 1000000) * 1000 };
        return ::nanosleep(&wait, nullptr);
    };
    return calls;
}

}

SysCalls& sys_calls()
{
    static SysCalls live = real_sys_calls();
    return live;
}

ScopedSysCalls::ScopedSysCalls()
    : m_saved(sys_calls())
{
}

ScopedSysCalls::~ScopedSysCalls()
{
    sys_calls() = m_saved;
}

}
