// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the copy behind CopyFileA and moves across file systems.
#include "platform/win32/volumes/host/CopyIntoPlace.h"

#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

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

int copy_bytes(int from, int to)
{
    return read_to_end(from, [to](char const* piece, std::size_t size) { return write_all(to, { piece, size }); });
}

// Opens a source to copy: without waiting, and only a regular file, since a
// FIFO put in the source's place would otherwise block the copy for ever.
// Gives the descriptor, or -1 with errno set.
int open_source(std::string const& source)
{
    FileDescriptor file(sys_calls().open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0));
    if (!file.valid())
        return -1;
    struct stat opened {};
    if (sys_calls().fstat(file.get(), &opened) != 0)
        return -1;
    if (!S_ISREG(opened.st_mode)) {
        errno = EACCES;
        return -1;
    }
    return file.release();
}

// What a replacement takes over from the file it replaces.
enum class Keep { Nothing, ModeAndOwner };

// Gives the temporary file `fd` the owner, group and permission bits of
// `replaced`. The owner goes first, since a change of owner clears the
// set-user-ID bits. A user who may not give the file to its owner gives it
// the group alone, and one who may give neither (EPERM) keeps their own:
// that refusal is the system's answer, not a failure of the write.
int take_over(int fd, struct stat const& replaced)
{
    if (sys_calls().fchown(fd, replaced.st_uid, replaced.st_gid) != 0
        && sys_calls().fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0 && errno != EPERM)
        return errno;
    return sys_calls().fchmod(fd, replaced.st_mode & 07777) == 0 ? 0 : errno;
}

// Fills the temporary file by `fill`, flushes it to the disk and renames it
// over the target (through a link, over the file it leads to); on any
// failure removes it, leaves the target alone and tells the step in
// `failed`.
template<typename Fill>
int put_into_place(mode_t mode, std::string const& given_target, Fill fill, PlaceStep* failed, Keep keep = Keep::Nothing)
{
    auto failing = [failed](PlaceStep step, int error_number) {
        if (failed && error_number != 0)
            *failed = step;
        return error_number;
    };
    if (failed)
        *failed = PlaceStep::None;
    std::string const target = file_behind_link(given_target);
    // The file replaced is looked at right before its replacement is made;
    // a target that cannot be looked at is not taken for a new name.
    struct stat replaced {};
    bool replacing = false;
    if (keep == Keep::ModeAndOwner) {
        if (sys_calls().stat(target.c_str(), &replaced) == 0)
            replacing = S_ISREG(replaced.st_mode);
        else if (errno != ENOENT)
            return failing(PlaceStep::Keep, errno);
    }
    std::string temporary;
    FileDescriptor out(make_temporary(folder_of(target), mode & 0777, temporary));
    if (out.get() < 0)
        return failing(PlaceStep::Create, errno);

    int error_number = replacing ? failing(PlaceStep::Keep, take_over(out.get(), replaced)) : 0;
    if (error_number == 0)
        error_number = failing(PlaceStep::Write, fill(out.get()));
    if (error_number == 0 && sys_calls().fsync(out.get()) != 0)
        error_number = failing(PlaceStep::Flush, errno);
    int const close_error = out.close();
    if (error_number == 0)
        error_number = failing(PlaceStep::Flush, close_error);
    if (error_number == 0 && sys_calls().rename(temporary.c_str(), target.c_str()) != 0)
        error_number = failing(PlaceStep::Rename, errno);
    if (error_number != 0)
        sys_calls().unlink(temporary.c_str());
    return error_number;
}

}

int copy_into_place(std::string const& source, mode_t source_mode, std::string const& target)
{
    FileDescriptor in(open_source(source));
    if (in.get() < 0)
        return errno;
    return put_into_place(source_mode, target, [&](int out) { return copy_bytes(in.get(), out); }, nullptr);
}

int write_into_place(std::string_view bytes, mode_t mode, std::string const& target, PlaceStep* failed)
{
    return put_into_place(mode, target, [&](int out) { return write_all(out, bytes); }, failed);
}

int replace_into_place(std::string_view bytes, std::string const& target, PlaceStep* failed)
{
    return put_into_place(0666, target, [&](int out) { return write_all(out, bytes); }, failed, Keep::ModeAndOwner);
}

std::string file_behind_link(std::string const& path)
{
    struct stat link {};
    struct stat file {};
    if (sys_calls().lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)
        || sys_calls().stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return path;
    std::string resolved = sys_calls().realpath(path.c_str());
    return resolved.empty() ? path : resolved;
}

int read_whole_file(std::string const& path, std::string& bytes)
{
    FileDescriptor in(open_source(path));
    if (in.get() < 0)
        return errno;
    bytes.clear();
    return read_to_end(in.get(), bytes);
}

}
