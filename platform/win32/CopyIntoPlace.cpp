// Quorvane - the copy behind CopyFileA and moves across file systems.
#include "platform/win32/CopyIntoPlace.h"

#include "platform/win32/SysCalls.h"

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
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + (folder == "/" ? "" : "/") + ".quorvane-copy-" + std::to_string(::getpid()) + "-"
            + std::to_string(++counter);
        int const fd = sys_calls().open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int copy_bytes(int from, int to)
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
        auto const length = static_cast<std::size_t>(got);
        std::size_t written = 0;
        while (written < length) {
            ssize_t const put = sys_calls().write(to, buffer.data() + written, length - written);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (put == 0)
                return ENOSPC;
            written += static_cast<std::size_t>(put);
        }
    }
}

}

int copy_into_place(std::string const& source, mode_t source_mode, std::string const& target)
{
    // Without waiting, and only a regular file: a FIFO put in the source's
    // place would otherwise block the copy for ever.
    Descriptor in(sys_calls().open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0));
    if (in.get() < 0)
        return errno;
    struct stat opened {};
    if (sys_calls().fstat(in.get(), &opened) != 0)
        return errno;
    if (!S_ISREG(opened.st_mode))
        return EACCES;
    std::string temporary;
    Descriptor out(make_temporary(folder_of(target), source_mode & 0777, temporary));
    if (out.get() < 0)
        return errno;

    int error_number = copy_bytes(in.get(), out.get());
    if (error_number == 0 && sys_calls().fsync(out.get()) != 0)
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
