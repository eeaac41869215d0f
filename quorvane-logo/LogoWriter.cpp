// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/LogoWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace logo {

namespace {

[[noreturn]] void fail(std::string const& what, std::string const& path)
{
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

}

void write_file_atomically(std::string const& path, std::vector<std::uint8_t> const& bytes)
{
    // The rename below would replace a file that nobody may write to, which
    // writing in place never does; keep that refusal, as the main program
    // keeps it for a read-only logo.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) == 0) {
        errno = EACCES;
        fail("will not replace the read-only file", path);
    }
    std::string temporary = path + ".XXXXXX";
    int const fd = mkstemp(temporary.data());
    if (fd < 0)
        fail("cannot create a file beside", path);
    auto give_up = [&](char const* what) {
        int const error = errno;
        close(fd);
        unlink(temporary.c_str());
        errno = error;
        fail(what, path);
    };

    // mkstemp makes the file readable by its owner only; a logo is an
    // ordinary file, readable as the umask says.
    mode_t const mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0)
        give_up("cannot set the permissions of");
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t const done = write(fd, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            give_up("cannot write");
        }
        written += static_cast<std::size_t>(done);
    }
    if (fsync(fd) != 0)
        give_up("cannot flush");
    if (close(fd) != 0) {
        int const error = errno;
        unlink(temporary.c_str());
        errno = error;
        fail("cannot write", path);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int const error = errno;
        unlink(temporary.c_str());
        errno = error;
        fail("cannot write", path);
    }
}

}
