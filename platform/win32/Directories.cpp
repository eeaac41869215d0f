// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - making and removing folders.
#include "platform/win32/CurrentDirectory.h"
#include "platform/win32/HostPath.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Windows.h"

#include <cerrno>

using win32::fail;
using win32::fail_errno;
using win32::NameUse;
using win32::resolve_host_path;

BOOL CreateDirectoryA(LPCSTR name, void* /*security_attributes*/)
{
    auto const path = resolve_host_path(name, NameUse::Folder);
    if (path.error != ERROR_SUCCESS)
        return fail(path.error);
    // A file of that name, a folder in any spelling or a drive's root.
    if (path.exists)
        return fail(ERROR_ALREADY_EXISTS);
    if (path.volume->mkdir(path.host) == 0)
        return TRUE;
    // The parent was there when the name was resolved and is gone now.
    if (errno == ENOENT)
        return fail(ERROR_PATH_NOT_FOUND);
    return fail_errno(errno);
}

BOOL RemoveDirectoryA(LPCSTR name)
{
    auto const path = resolve_host_path(name, NameUse::Folder);
    if (path.error != ERROR_SUCCESS)
        return fail(path.error);
    if (!path.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (!path.is_folder())
        return fail(ERROR_DIRECTORY);
    if (path.is_root)
        return fail(ERROR_ACCESS_DENIED);
    if (win32::is_current_directory(path))
        return fail(ERROR_SHARING_VIOLATION);
    if (path.volume->rmdir(path.host) == 0)
        return TRUE;
    switch (errno) {
    // POSIX lets rmdir report a folder that is not empty either way.
    case ENOTEMPTY:
    case EEXIST:
        return fail(ERROR_DIR_NOT_EMPTY);
    case ENOTDIR:
        return fail(ERROR_DIRECTORY);
    case EBUSY:
        return fail(ERROR_SHARING_VIOLATION);
    default:
        return fail_errno(errno);
    }
}
