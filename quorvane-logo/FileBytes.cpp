// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace companion {

namespace {

[[noreturn]] void fail(std::string const& path, std::string const& why)
{
    throw FileError("cannot read " + path + ": " + why);
}

// Owns the descriptor, so it is closed on every way out of read_file_start, the throws of fail
// included. Copying is deleted because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}

std::vector<std::uint8_t> read_file_bytes(std::string const& path)
{
    std::uint64_t size = 0;
    // The limit equals the longest file accepted, so nothing is cut off; the length is dropped.
    return read_file_start(path, static_cast<std::size_t>(max_file_size), size);
}

std::vector<std::uint8_t> read_file_start(std::string const& path, std::size_t most, std::uint64_t& size)
{
    // Not blocking, so that opening a FIFO does not wait for a writer.
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        fail(path, std::strerror(errno));
    // Asked of the open descriptor, not the path, so the checks hold for the very file that is
    // read.
    struct stat status {};
    if (fstat(fd.get(), &status) != 0)
        fail(path, std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        fail(path, "it is a folder");
    if (!S_ISREG(status.st_mode))
        fail(path, "it is not a regular file");
    // The limit is told as whole MiB and the KiB left over: 1572864 bytes would give 1 MiB and 512
    // KiB.
    if (static_cast<std::uintmax_t>(status.st_size) > max_file_size)
        fail(path, "it is longer than " + std::to_string(max_file_size >> 20) + " MiB and " + std::to_string((max_file_size >> 10) & 1023) + " KiB, the most read");

    size = static_cast<std::uint64_t>(status.st_size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
    std::size_t done = 0;
    // One read may give fewer bytes than asked, so each goes on from done.
    while (done < bytes.size()) {
        ssize_t const got = read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(path, std::strerror(errno));
        if (got == 0)
            break; // the file shrank while it was read
        done += static_cast<std::size_t>(got);
    }
    // Drops the zeros left unfilled after a shrink; size keeps the length fstat gave.
    bytes.resize(done);
    return bytes;
}

}
