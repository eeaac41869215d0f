// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the copy behind CopyFileA and moves across file systems.
#include "platform/win32/CopyIntoPlace.h"

#include "platform/win32/SysCalls.h"
#include "platform/win32/TemporaryNames.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

// A file descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            sys_calls().close(m_fd);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int get() const { return m_fd; }
    // Closes now, giving 0 or the errno of the close: a close can be where
    // a write that was delayed fails.
    int close()
    {
        int const fd = m_fd;
        m_fd = -1;
        return sys_calls().close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

std::string folder_of(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a new temporary file in `folder`, giving its descriptor and name.
int make_temporary(std::string const& folder, mode_t mode, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + (folder == "/" ? "" : "/") + temporary_name();
        int const fd = sys_calls().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int write_bytes(int to, char const* bytes, std::size_t length)
{
    std::size_t written = 0;
    while (written < length) {
        ssize_t const put = sys_calls().write(to, bytes + written, length - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (put == 0)
            return ENOSPC;
        written += static_cast<std::size_t>(put);
    }
    return 0;
}

// Reads a descriptor to its end, handing each piece to `take`; the errno
// of the first failing read or take, 0 when all went.
template <class Take>
int read_pieces(int from, Take take)
{
    std::array<char, 64 * 1024> buffer {};
    for (;;) {
        ssize_t const got = sys_calls().read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (int const error_number = take(buffer.data(), static_cast<std::size_t>(got)))
            return error_number;
    }
}

int copy_bytes(int from, int to)
{
    return read_pieces(from, [to](char const* piece, std::size_t size) { return write_bytes(to, piece, size); });
}

// Opens a source to copy: without waiting, and only a regular file, since a
// FIFO put in the source's place would otherwise block the copy for ever.
// Gives the descriptor, or -1 with errno set.
int open_source(std::string const& source)
{
    int const fd = sys_calls().open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    struct stat opened {};
    int error_number = 0;
    if (sys_calls().fstat(fd, &opened) != 0)
        error_number = errno;
    else if (!S_ISREG(opened.st_mode))
        error_number = EACCES;
    if (error_number == 0)
        return fd;
    sys_calls().close(fd);
    errno = error_number;
    return -1;
}

// Fills the temporary file by `fill`, flushes it to the disk and renames it
// over the target; on any failure removes it and leaves the target alone.
template<typename Fill>
int put_into_place(mode_t mode, std::string const& target, Fill fill, bool flush = true)
{
    std::string temporary;
    Descriptor out(make_temporary(folder_of(target), mode & 0777, temporary));
    if (out.get() < 0)
        return errno;

    int error_number = fill(out.get());
    if (error_number == 0 && flush && sys_calls().fsync(out.get()) != 0)
        error_number = errno;
    int const close_error = out.close();
    if (error_number == 0)
        error_number = close_error;
    if (error_number == 0 && sys_calls().rename(temporary.c_str(), target.c_str()) != 0)
        error_number = errno;
    if (error_number != 0)
        sys_calls().unlink(temporary.c_str());
    return error_number;
}

}

int copy_into_place(std::string const& source, mode_t source_mode, std::string const& target, bool flush)
{
    Descriptor in(open_source(source));
    if (in.get() < 0)
        return errno;
    return put_into_place(source_mode, target, [&](int out) { return copy_bytes(in.get(), out); }, flush);
}

int write_into_place(std::string const& bytes, mode_t mode, std::string const& target)
{
    return put_into_place(mode, target, [&](int out) { return write_bytes(out, bytes.data(), bytes.size()); });
}

int read_whole_file(std::string const& path, std::string& bytes)
{
    Descriptor in(open_source(path));
    if (in.get() < 0)
        return errno;
    bytes.clear();
    return read_pieces(in.get(), [&bytes](char const* piece, std::size_t size) {
        bytes.append(piece, size);
        return 0;
    });
}

}
