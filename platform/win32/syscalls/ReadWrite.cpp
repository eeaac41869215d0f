// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/syscalls/ReadWrite.h"

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace win32 {

// Moves bytes between descriptors and memory, looping until the work is done or a call fails, and
// gives errors back as errno values. The readers that fill a string all end in the piecewise
// read_to_end, which alone tells the end of the data from a failure.
int write_all(int fd, std::string_view bytes, std::size_t* written)
{
    std::size_t done = 0;
    int error_number = 0;
    while (done < bytes.size() && error_number == 0) {
        // A short write goes on where it stopped: of 10 bytes with 4 taken, the next call starts
        // at byte 4 and asks for 6.
        ssize_t const put = sys_calls().write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            error_number = errno;
        else if (put == 0)
            error_number = ENOSPC;
        else
            done += static_cast<std::size_t>(put);
    }
    if (written != nullptr)
        *written = done;
    return error_number;
}

int read_to_end(int fd, std::function<int(char const* piece, std::size_t size)> const& take)
{
    std::array<char, 64 * 1024> buffer {};
    for (;;) {
        ssize_t const got = sys_calls().read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        // read_enough is negative and no errno is, so stopping early cannot be mistaken for a
        // failure.
        if (int const result = take(buffer.data(), static_cast<std::size_t>(got)))
            return result == read_enough ? 0 : result;
    }
}

int read_to_end(int fd, std::string& bytes)
{
    return read_to_end(fd, [&bytes](char const* piece, std::size_t size) {
        bytes.append(piece, size);
        return 0;
    });
}

int read_small_file(char const* path, std::string& bytes)
{
    bytes.clear();
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    FileDescriptor const file(sys_calls().open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0));
    if (!file.valid())
        return errno;
    return read_to_end(file.get(), bytes);
}

int read_from_start(int fd, std::string& bytes)
{
    bytes.clear();
    if (sys_calls().lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    return read_to_end(fd, bytes);
}

}
