// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/LogoWriter.h"

#include "platform/win32/volumes/host/CopyIntoPlace.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace companion {

namespace {

[[noreturn]] void fail(std::string const& what, std::string const& path)
{
    int const error = errno;
    throw WriteError(error, what + " " + path + ": " + std::strerror(error));
}

[[noreturn]] void refuse(std::string const& path, std::string const& why, int error)
{
    throw WriteError(error, "will not write " + path + ": " + why);
}

std::string folder_of(std::string const& path)
{
    std::size_t const slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a new file cannot be made at `path`, when its folder is the reason.
void check_folder(std::string const& path)
{
    std::string const folder = folder_of(path);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        int const error = errno;
        if (error == ENOENT)
            throw WriteError(error, "cannot write " + path + ": the folder " + folder + " does not exist");
        errno = error;
        fail("cannot write", path);
    }
    if (!S_ISDIR(status.st_mode))
        throw WriteError(ENOTDIR, "cannot write " + path + ": " + folder + " is not a folder");
}

// The file that writing `path` replaces or makes: `path` itself, or where
// its chain of symbolic links ends.
std::string follow_to_file(std::string const& path)
{
    std::string current = path;
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                fail("cannot write", current);
            check_folder(current);
            return current;
        }
        if (S_ISREG(status.st_mode))
            return current;
        if (S_ISDIR(status.st_mode))
            refuse(current, "it is a folder", EISDIR);
        if (S_ISFIFO(status.st_mode))
            refuse(current, "it is a FIFO, not a regular file", EINVAL);
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
            refuse(current, "it is a device, not a regular file", EINVAL);
        if (!S_ISLNK(status.st_mode))
            refuse(current, "it is not a regular file", EINVAL);
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        ssize_t const length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            fail("cannot follow the link", current);
        if (static_cast<std::size_t>(length) >= target.size()) {
            errno = ENAMETOOLONG; // the link changed while it was read
            fail("cannot follow the link", current);
        }
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : folder_of(current) + "/" + target;
    }
    errno = ELOOP;
    fail("cannot follow the links of", path);
}

}

std::string file_to_write(std::string const& asked_path)
{
    std::string const path = follow_to_file(asked_path);
    // The rename would replace a file that nobody may write to, which
    // writing in place never does; keep that refusal, as the main program
    // keeps it for a read-only logo.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) == 0) {
        errno = EACCES;
        fail("will not replace the read-only file", path);
    }
    return path;
}

void write_file_atomically(std::string const& asked_path, std::vector<std::uint8_t> const& bytes)
{
    std::string const path = file_to_write(asked_path);
    // A file replaced keeps its mode and owner; a new file is readable as
    // the umask says, as an ordinary file is.
    win32::PlaceStep failed = win32::PlaceStep::None;
    errno = win32::replace_into_place(
        std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()), path, &failed);
    switch (failed) {
    case win32::PlaceStep::None:
        return;
    case win32::PlaceStep::Create:
        fail("cannot create a file beside", path);
    case win32::PlaceStep::Keep:
        fail("cannot give the owner and permissions of the file replaced to", path);
    case win32::PlaceStep::Flush:
        fail("cannot flush", path);
    case win32::PlaceStep::Write:
    case win32::PlaceStep::Rename:
        break;
    }
    fail("cannot write", path);
}

}
