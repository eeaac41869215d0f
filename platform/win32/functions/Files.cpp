// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - copying, deleting and renaming files, and their attributes.
//
// Where POSIX and Win32 differ these follow Win32: a rename does not replace
// an existing name unless asked to, a read-only file cannot be deleted or
// copied over, a copy never leaves a half-written target, and a FIFO,
// socket or device is refused as a file Windows would not let the program
// open.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/NameResolution.h"

#include <cerrno>

using win32::fail;
using win32::fail_errno;
using win32::NameUse;
using win32::resolve_name;

namespace {

DWORD no_attributes(DWORD error)
{
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
}

DWORD no_attributes(win32::Failure const& failure)
{
    fail(failure);
    return INVALID_FILE_ATTRIBUTES;
}

// Copies a resolved file over another so that the target is never left half
// written: within one volume by the volume, else through the bytes in
// memory. Gives 0 or an errno.
int copy_file_into_place(win32::ResolvedName const& source, win32::ResolvedName const& target, std::string const& destination)
{
    if (source.volume->identity() == target.volume->identity())
        return target.volume->copy_within(source.host, source.info.st_mode, destination);
    std::string bytes;
    if (int const error_number = source.volume->read_all(source.host, bytes))
        return error_number;
    return target.volume->write_into_place(destination, bytes, (source.attributes & FILE_ATTRIBUTE_READONLY) != 0);
}

}

BOOL CopyFileA(LPCSTR existing_name, LPCSTR new_name, BOOL fail_if_exists)
{
    win32::begin_call();
    auto const source = resolve_name(existing_name, NameUse::File);
    if (source.error != ERROR_SUCCESS)
        return fail(source.failure());
    if (!source.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (source.is_folder() || source.is_special())
        return fail(ERROR_ACCESS_DENIED);
    auto const target = resolve_name(new_name, NameUse::File);
    if (target.error != ERROR_SUCCESS)
        return fail(target.failure());
    if (target.is_folder() || target.is_special())
        return fail(ERROR_ACCESS_DENIED);
    if (target.exists && fail_if_exists)
        return fail(ERROR_FILE_EXISTS);
    if (win32::same_file(source, target))
        return fail(ERROR_SHARING_VIOLATION);
    if (target.is_read_only())
        return fail(ERROR_ACCESS_DENIED);
    // An existing target keeps the spelling it has on disk: `target.host`
    // is the name the lookup found.
    if (int const error_number = copy_file_into_place(source, target, target.host))
        return fail_errno(error_number);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR name)
{
    win32::begin_call();
    auto const path = resolve_name(name, NameUse::File);
    if (path.error != ERROR_SUCCESS)
        return fail(path.failure());
    if (!path.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (path.is_folder() || path.is_read_only())
        return fail(ERROR_ACCESS_DENIED);
    if (int const error_number = path.volume->unlink(path.host))
        return fail_errno(error_number);
    return TRUE;
}

BOOL MoveFileA(LPCSTR existing_name, LPCSTR new_name)
{
    win32::begin_call();
    return MoveFileExA(existing_name, new_name, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR existing_name, LPCSTR new_name, DWORD flags)
{
    win32::begin_call();
    if ((flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) != 0)
        return fail(ERROR_INVALID_PARAMETER);
    auto const source = resolve_name(existing_name, NameUse::File);
    if (source.error != ERROR_SUCCESS)
        return fail(source.failure());
    if (!source.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (source.is_root)
        return fail(ERROR_ACCESS_DENIED);
    auto const target = resolve_name(new_name, NameUse::File);
    if (target.error != ERROR_SUCCESS)
        return fail(target.failure());
    if (source.is_folder() && win32::is_current_directory(source))
        return fail(ERROR_SHARING_VIOLATION);

    // The host tells case apart, so a rename that only changes the case of
    // a name (the lookup found the source itself) is a real rename here: the
    // name on disk takes the new spelling, as on Windows.
    std::string destination = target.host;
    if (target.exists && target.host == source.host)
        destination = target.volume->join(target.parent_host, target.given_name);
    else if (target.exists && (flags & MOVEFILE_REPLACE_EXISTING) == 0)
        return fail(ERROR_ALREADY_EXISTS);
    else if (target.exists && (target.is_folder() || source.is_folder()))
        return fail(ERROR_ACCESS_DENIED);

    // Two drives are one volume only when they share its name space. A
    // write-through move of a folder flushes the folder first, so that its
    // files are on the disk before it takes the new name.
    bool const same_volume = source.volume->identity() == target.volume->identity();
    bool const write_through = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    if (same_volume && write_through && source.is_folder()) {
        if (int const error_number = source.volume->flush_folder(source.host))
            return fail_errno(error_number);
    }
    int const renamed = same_volume ? source.volume->rename(source.host, destination) : EXDEV;
    if (renamed == 0) {
        // A write-through move promises the new name is on the disk when the
        // call returns. If the folder cannot be written through, that
        // promise is broken: the call fails with the flush's error, though
        // the name has moved (as far as the drive shows now), so that the
        // caller does not count on a rename a crash could undo.
        if (write_through) {
            if (int const error_number = target.volume->flush_folder(target.parent_host))
                return fail_errno(error_number);
        }
        return TRUE;
    }
    if (renamed != EXDEV)
        return fail_errno(renamed);

    // Another file system: a file may be copied there and the original
    // removed, a folder may not be moved at all.
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0 || source.is_folder())
        return fail(ERROR_NOT_SAME_DEVICE);
    if (int const error_number = copy_file_into_place(source, target, destination))
        return fail_errno(error_number);
    if (int const error_number = source.volume->unlink(source.host))
        return fail_errno(error_number);
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes)
{
    win32::begin_call();
    auto const path = resolve_name(name, NameUse::Folder);
    if (path.error != ERROR_SUCCESS)
        return fail(path.failure());
    if (!path.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (int const error_number
        = path.volume->set_read_only(path.host, path.info, (attributes & FILE_ATTRIBUTE_READONLY) != 0))
        return fail_errno(error_number);
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name)
{
    win32::begin_call();
    auto const path = resolve_name(name, NameUse::Folder);
    if (path.error != ERROR_SUCCESS)
        return no_attributes(path.failure());
    if (!path.exists)
        return no_attributes(ERROR_FILE_NOT_FOUND);
    // "file.txt\" names a folder that is not there.
    if (path.trailing_separator && !path.is_folder())
        return no_attributes(ERROR_PATH_NOT_FOUND);
    return path.attributes;
}
