// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the live system-call table and its test override.
#include "platform/win32/SysCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace win32 {

namespace {

// Builds the table of host file calls that the Windows file layer goes through, and lets a test
// swap entries for a while. The table is one shared object, filled with the real calls on first
// use and handed out by reference, so an entry changed through it is seen by later callers. A
// guard object copies the whole table when made and writes that copy back when destroyed.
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
    calls.opendir = [](char const* path) { return ::opendir(path); };
    calls.readdir = [](DIR* dir) { return ::readdir(dir); };
    calls.closedir = [](DIR* dir) { return ::closedir(dir); };
    calls.fstat = [](int fd, struct stat* result) { return ::fstat(fd, result); };
    calls.fstatat = [](int dir_fd, char const* name, struct stat* result, int flags) {
        return ::fstatat(dir_fd, name, result, flags);
    };
    calls.dirfd = [](DIR* dir) { return ::dirfd(dir); };
    return calls;
}

}

SysCalls& sys_calls()
{
    // Being a function static, it is ready even when other static objects ask for it during their
    // construction.
    static SysCalls live = real_sys_calls();
    return live;
}

ScopedSysCalls::ScopedSysCalls()
    : m_saved(sys_calls())
{
}

ScopedSysCalls::~ScopedSysCalls()
{
    // This restores what was live when the guard was made, so nested guards must end in reverse
    // order.
    sys_calls() = m_saved;
}

}
