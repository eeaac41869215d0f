// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the errno table.
#include "platform/win32/rules/ErrnoMap.h"

#include <array>
#include <cerrno>

namespace win32 {

namespace {

struct ErrnoRow {
    int error_number;
    DWORD code;
};

constexpr auto errno_table = std::to_array<ErrnoRow>({
    // No error at all: a call that maps a success stays a success.
    { 0, ERROR_SUCCESS },
    // Not allowed for this user, or not allowed at all (a write permission
    // missing, an immutable file): Windows says access denied for both.
    { EPERM, ERROR_ACCESS_DENIED },
    { EACCES, ERROR_ACCESS_DENIED },
    // A name that is not there. The resolver reports 3 when a folder on the
    // way is missing; what reaches this row is the file itself.
    { ENOENT, ERROR_FILE_NOT_FOUND },
    // A hardware read or write error. Win32 names no better code for a
    // device that fails under a call than "a device attached to the system
    // is not functioning".
    { EIO, ERROR_GEN_FAILURE },
    // The device behind a name is not there, as a drive with no medium.
    { ENXIO, ERROR_NOT_READY },
    { ENODEV, ERROR_NOT_READY },
    // A handle the host no longer knows.
    { EBADF, ERROR_INVALID_HANDLE },
    { ENOMEM, ERROR_NOT_ENOUGH_MEMORY },
    // A buffer outside the process, or an argument the host refuses.
    { EFAULT, ERROR_INVALID_PARAMETER },
    { EINVAL, ERROR_INVALID_PARAMETER },
    // A mount point or a file the system holds. Removing or renaming a
    // folder in use is 32, which those calls decide themselves.
    { EBUSY, ERROR_BUSY },
    // The name exists already; an exclusive create reports 80 instead.
    { EEXIST, ERROR_ALREADY_EXISTS },
    // Renaming across file systems, which Win32 calls another device.
    { EXDEV, ERROR_NOT_SAME_DEVICE },
    // A file where a folder was expected on the way; removing or entering a
    // file as a folder reports 267 instead.
    { ENOTDIR, ERROR_PATH_NOT_FOUND },
    // A folder opened as a file.
    { EISDIR, ERROR_ACCESS_DENIED },
    { ENFILE, ERROR_TOO_MANY_OPEN_FILES },
    { EMFILE, ERROR_TOO_MANY_OPEN_FILES },
    // A running program's file held for writing.
    { ETXTBSY, ERROR_SHARING_VIOLATION },
    // A file grown past what the file system holds: no room left for it.
    { EFBIG, ERROR_DISK_FULL },
    { ENOSPC, ERROR_DISK_FULL },
    { EDQUOT, ERROR_DISK_FULL },
    // A file system mounted read-only behaves as a write-protected disk
    // does on Windows, rather than as a file without write permission.
    { EROFS, ERROR_WRITE_PROTECT },
    { EPIPE, ERROR_BROKEN_PIPE },
    { ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE },
    { ENOTEMPTY, ERROR_DIR_NOT_EMPTY },
    // A loop of symbolic links: the name cannot be resolved.
    { ELOOP, ERROR_CANT_RESOLVE_FILENAME },
    { ENOTSUP, ERROR_NOT_SUPPORTED },
});

}

DWORD error_from_errno(int error_number)
{
    for (auto const& row : errno_table) {
        if (row.error_number == error_number)
            return row.code;
    }
    return ERROR_GEN_FAILURE;
}

}
