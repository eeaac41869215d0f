// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one seam between the Windows file layer and the host.
//
// Every system call that touches the host's files goes through this table,
// so that a test can make one fail (a write with ENOSPC, an open with EACCES)
// without a real full disk or a folder root cannot write to. Paths here are
// host paths in UTF-8.
#pragma once

#include <dirent.h>
#include <functional>
#include <sys/stat.h>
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
    std::function<DIR*(char const* path)> opendir;
    std::function<struct dirent*(DIR* dir)> readdir;
    std::function<int(DIR* dir)> closedir;
    std::function<int(int fd, struct stat* result)> fstat;
    std::function<int(int dir_fd, char const* name, struct stat* result, int flags)> fstatat;
    std::function<int(DIR* dir)> dirfd;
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
