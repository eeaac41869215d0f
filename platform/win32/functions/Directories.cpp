// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - making, removing and entering folders, and full path names.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/NameResolution.h"

#include <cerrno>
#include <cstring>

using win32::fail;
using win32::fail_errno;
using win32::NameUse;
using win32::resolve_name;

// The name is resolved first and the folder made on the volume the name belongs to, which hands
// back 0 or an errno value instead of setting errno.
BOOL CreateDirectoryA(LPCSTR name, void* /*security_attributes*/)
{
    win32::begin_call();
    auto const path = resolve_name(name, NameUse::Folder);
    if (path.error != ERROR_SUCCESS)
        return fail(path.failure());
    // A file of that name, a folder in any spelling or a drive's root.
    if (path.exists)
        return fail(ERROR_ALREADY_EXISTS);
    int const error_number = path.volume->mkdir(path.host);
    if (error_number == 0)
        return TRUE;
    // The parent was there when the name was resolved and is gone now.
    if (error_number == ENOENT)
        return fail(ERROR_PATH_NOT_FOUND);
    return fail_errno(error_number);
}

// Everything that can be refused from the resolved name is refused before the volume is asked, so
// a failure up to that point has changed nothing on the disk.
BOOL RemoveDirectoryA(LPCSTR name)
{
    win32::begin_call();
    auto const path = resolve_name(name, NameUse::Folder);
    if (path.error != ERROR_SUCCESS)
        return fail(path.failure());
    if (!path.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (!path.is_folder())
        return fail(ERROR_DIRECTORY);
    if (path.is_root)
        return fail(ERROR_ACCESS_DENIED);
    // SetCurrentDirectoryA only records a string, so the host does not know that this folder is in
    // use and rmdir would take it away if it were empty.
    if (win32::is_current_directory(path))
        return fail(ERROR_SHARING_VIOLATION);
    int const error_number = path.volume->rmdir(path.host);
    if (error_number == 0)
        return TRUE;
    switch (error_number) {
    // POSIX lets rmdir report a folder that is not empty either way.
    case ENOTEMPTY:
    case EEXIST:
        return fail(ERROR_DIR_NOT_EMPTY);
    // The name was a folder when it was resolved, so this means something else has taken its place
    // since.
    case ENOTDIR:
        return fail(ERROR_DIRECTORY);
    case EBUSY:
        return fail(ERROR_SHARING_VIOLATION);
    default:
        return fail_errno(error_number);
    }
}

DWORD GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer)
{
    win32::begin_call();
    std::string const& current = win32::current_directories().current;
    auto const length = static_cast<DWORD>(current.size());
    // With "c:\games" current, length is 8: a buffer of 8 is left untouched and 9 is returned,
    // while a buffer of 9 takes the text with its zero and 8 is returned.
    if (buffer == nullptr || buffer_length <= length)
        return length + 1;
    std::memcpy(buffer, current.c_str(), current.size() + 1);
    return length;
}

// The state is written only after every check has passed, so a failed call leaves the old current
// folder in force. The host process's own working directory is not changed.
BOOL SetCurrentDirectoryA(LPCSTR name)
{
    win32::begin_call();
    if (name != nullptr && name[0] == '\0')
        return win32::fail(ERROR_INVALID_NAME);
    auto const path = win32::resolve_name(name, win32::NameUse::Folder);
    if (path.error != ERROR_SUCCESS)
        return win32::fail(path.failure());
    if (!path.exists)
        return win32::fail(ERROR_FILE_NOT_FOUND);
    if (!path.is_folder())
        return win32::fail(ERROR_DIRECTORY);
    // The folder is stored without a separator typed at its end, so "c:\games\" is kept as
    // "c:\games".
    std::string directory = path.windows;
    if (path.trailing_separator)
        directory.pop_back();
    auto& state = win32::current_directories();
    state.current = directory;
    // Only the slot of the folder's own drive is written, so the other drives keep the folders
    // remembered for them.
    if (auto const slot = win32::drive_slot(directory[0]))
        state.per_drive[*slot] = directory;
    return TRUE;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD buffer_length, LPSTR buffer, LPSTR* file_part)
{
    win32::begin_call();
    if (name == nullptr) {
        win32::fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The limit is on the name as given, not on the full path made from it; a name of exactly
    // MAX_PATH characters still passes.
    if (std::strlen(name) > MAX_PATH) {
        win32::fail(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    DWORD error = ERROR_SUCCESS;
    auto const full = win32::full_path_of(name, win32::current_directories(), error);
    if (!full) {
        win32::fail(error);
        return 0;
    }
    auto const length = static_cast<DWORD>(full->path.size());
    if (buffer == nullptr || buffer_length <= length)
        return length + 1;
    std::memcpy(buffer, full->path.c_str(), full->path.size() + 1);
    // The pointer is into the caller's buffer, so it is set only once the path has been copied
    // there; when the buffer is too small it is left as it was. For "c:\games\a.txt" it is buffer
    // + 9, and a path without a file part gives null.
    if (file_part != nullptr)
        *file_part = full->file_part == std::string::npos ? nullptr : buffer + full->file_part;
    return length;
}
