// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - opening files and reading and writing them through handles.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/volumes/VolumeFailure.h"
#include "platform/win32/state/HandleTable.h"
#include "platform/win32/state/NameResolution.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using win32::fail;
using win32::fail_errno;
using win32::NameUse;
using win32::resolve_name;

namespace {

HANDLE no_handle(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

HANDLE no_handle(win32::Failure const& failure)
{
    fail(failure);
    return INVALID_HANDLE_VALUE;
}

bool truncates(DWORD creation_disposition)
{
    return creation_disposition == CREATE_ALWAYS || creation_disposition == TRUNCATE_EXISTING;
}

}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*share_mode*/, void* security_attributes,
    DWORD creation_disposition, DWORD flags_and_attributes, HANDLE template_file)
{
    win32::begin_call();
    if (security_attributes != nullptr || template_file != nullptr)
        return no_handle(ERROR_NOT_SUPPORTED);
    if (creation_disposition < CREATE_NEW || creation_disposition > TRUNCATE_EXISTING)
        return no_handle(ERROR_INVALID_PARAMETER);
    bool const can_read = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
    bool const can_write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    if (creation_disposition == TRUNCATE_EXISTING && !can_write)
        return no_handle(ERROR_INVALID_PARAMETER);

    bool const as_spelled = (flags_and_attributes & FILE_FLAG_POSIX_SEMANTICS) != 0;
    auto const path = resolve_name(name, as_spelled ? NameUse::FileAsSpelled : NameUse::File);
    if (path.error != ERROR_SUCCESS)
        return no_handle(path.failure());
    if (path.exists && creation_disposition == CREATE_NEW)
        return no_handle(ERROR_FILE_EXISTS);
    // A folder cannot be opened as a file, nor a FIFO, socket or device.
    if (path.is_folder() || path.is_special())
        return no_handle(ERROR_ACCESS_DENIED);
    if (!path.exists && (creation_disposition == OPEN_EXISTING || creation_disposition == TRUNCATE_EXISTING))
        return no_handle(ERROR_FILE_NOT_FOUND);
    if (path.is_read_only() && (can_write || truncates(creation_disposition)))
        return no_handle(ERROR_ACCESS_DENIED);

    // Never wait in the open: a FIFO or device put in the name's place after
    // it was resolved would block there. The flag changes nothing for the
    // regular file the check below insists on.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (can_read && can_write)
        flags |= O_RDWR;
    else if (can_write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (creation_disposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (creation_disposition == CREATE_ALWAYS || creation_disposition == OPEN_ALWAYS)
        flags |= O_CREAT;
    if (truncates(creation_disposition))
        flags |= O_TRUNC;
    mode_t const mode = (flags_and_attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;

    int fd = -1;
    if (int const error_number = path.volume->open(path.host, flags, mode, fd)) {
        // A name made meanwhile is 80; a folder gone since the name was
        // resolved is 3.
        return no_handle(
            win32::failure_from_errno(error_number, (flags & O_CREAT) != 0 ? win32::ErrnoUse::Create : win32::ErrnoUse::Plain));
    }
    struct stat opened {};
    if (win32::sys_calls().fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        path.volume->close(fd, false);
        return no_handle(ERROR_ACCESS_DENIED);
    }
    HANDLE const handle = win32::add_handle(win32::OpenFile { fd, can_read, can_write, path.volume, false });
    // Opening an existing file where the call may also create one tells the
    // caller so through the last error, while succeeding.
    bool const opened_existing = path.exists && (creation_disposition == CREATE_ALWAYS || creation_disposition == OPEN_ALWAYS);
    SetLastError(opened_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, void* overlapped)
{
    win32::begin_call();
    if (bytes_read != nullptr)
        *bytes_read = 0;
    if (overlapped != nullptr)
        return fail(ERROR_NOT_SUPPORTED);
    auto const* open_file = win32::open_file_of(file);
    if (open_file == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (!open_file->can_read)
        return fail(ERROR_ACCESS_DENIED);
    auto* const bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    // A read stops short only at the end of the file, as a read of a disk
    // file does on Windows.
    while (done < bytes_to_read) {
        ssize_t const got = win32::sys_calls().read(open_file->fd, bytes + done, bytes_to_read - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int const error_number = errno;
            if (bytes_read != nullptr)
                *bytes_read = done;
            return fail_errno(error_number);
        }
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    if (bytes_read != nullptr)
        *bytes_read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written, void* overlapped)
{
    win32::begin_call();
    if (bytes_written != nullptr)
        *bytes_written = 0;
    if (overlapped != nullptr)
        return fail(ERROR_NOT_SUPPORTED);
    auto* open_file = win32::open_file_of(file);
    if (open_file == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (!open_file->can_write)
        return fail(ERROR_ACCESS_DENIED);
    open_file->written = true;
    // The host may take part of a write; Windows writes all of it or fails,
    // giving what reached the file.
    std::size_t done = 0;
    int const error_number
        = win32::write_all(open_file->fd, { static_cast<char const*>(buffer), bytes_to_write }, &done);
    if (bytes_written != nullptr)
        *bytes_written = static_cast<DWORD>(done);
    if (error_number != 0)
        return fail_errno(error_number);
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD file_size_high)
{
    win32::begin_call();
    auto const* open_file = win32::open_file_of(file);
    if (open_file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    struct stat info {};
    if (win32::sys_calls().fstat(open_file->fd, &info) != 0) {
        fail_errno(errno);
        return INVALID_FILE_SIZE;
    }
    auto const size = static_cast<std::uint64_t>(info.st_size);
    if (file_size_high != nullptr)
        *file_size_high = static_cast<DWORD>(size >> 32);
    auto const low = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // A size whose low half looks like the failure value is told apart by
    // a cleared last error.
    if (low == INVALID_FILE_SIZE)
        SetLastError(ERROR_SUCCESS);
    return low;
}

BOOL FlushFileBuffers(HANDLE file)
{
    win32::begin_call();
    auto* open_file = win32::open_file_of(file);
    if (open_file == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (!open_file->can_write)
        return fail(ERROR_ACCESS_DENIED);
    if (int const error_number = open_file->volume->flush(open_file->fd, open_file->written))
        return fail_errno(error_number);
    // The volume holds what was written; closing has nothing more to give it.
    open_file->written = false;
    return TRUE;
}

BOOL CloseHandle(HANDLE object)
{
    win32::begin_call();
    auto const* open_file = win32::open_file_of(object);
    if (open_file == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    int const fd = open_file->fd;
    bool const written = open_file->written;
    std::shared_ptr<win32::Volume> const volume = open_file->volume;
    win32::remove_handle(object);
    // A close can be where a delayed write fails; the handle is gone either way.
    if (int const error_number = volume->close(fd, written))
        return fail_errno(error_number);
    return TRUE;
}
