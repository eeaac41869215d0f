// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a descriptor the layer owns, closed on every way out.
#pragma once

#include "platform/win32/syscalls/SysCalls.h"

#include <cerrno>
#include <utility>

namespace win32 {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives the descriptor up to the caller, who closes it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes now, giving 0 or the errno of the close: a close can be where
    // a write that was delayed fails.
    int close()
    {
        int const fd = std::exchange(m_fd, -1);
        if (fd < 0)
            return 0;
        return sys_calls().close(fd) == 0 ? 0 : errno;
    }

private:
    // Closing on the way out keeps the errno of what failed before.
    void reset()
    {
        if (m_fd < 0)
            return;
        int const error_number = errno;
        sys_calls().close(std::exchange(m_fd, -1));
        errno = error_number;
    }

    int m_fd;
};

}
