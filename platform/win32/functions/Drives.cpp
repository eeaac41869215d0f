// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the drives: which are mapped, what kind each is, its label.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sys/stat.h>

using win32::fail;

namespace {

// The drive letter of a root ("c:\", "c:" or "c:/"), or of the current
// drive for a null root; nothing for a name that is not a drive's root.
std::optional<char> letter_of_root(LPCSTR root)
{
    if (root == nullptr)
        return win32::current_directories().current[0];
    bool const root_form = root[0] != '\0' && root[1] == ':'
        && (root[2] == '\0' || ((root[2] == '\\' || root[2] == '/') && root[3] == '\0'));
    if (!root_form)
        return std::nullopt;
    return root[0];
}

void copy_cut_to(LPSTR buffer, DWORD size, std::string const& text)
{
    if (buffer == nullptr || size == 0)
        return;
    std::size_t const length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}

DWORD GetLogicalDrives()
{
    win32::begin_call();
    DWORD drives = 0;
    for (char letter : win32::mapped_drives())
        drives |= DWORD { 1 } << (letter - 'a');
    return drives;
}

UINT GetDriveTypeA(LPCSTR root)
{
    win32::begin_call();
    auto const letter = letter_of_root(root);
    if (!letter)
        return DRIVE_NO_ROOT_DIR;
    auto const volume = win32::volume_of_drive(*letter);
    if (!volume)
        return DRIVE_NO_ROOT_DIR;
    // A mapped drive whose folder is not there, or whose image cannot be
    // read, is a drive with no medium.
    struct stat info {};
    if (volume->root_info(info) != 0)
        return DRIVE_REMOVABLE;
    return volume->drive_type();
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size, LPDWORD serial_number,
    LPDWORD max_component_length, LPDWORD file_system_flags, LPSTR file_system_name, DWORD file_system_name_size)
{
    win32::begin_call();
    auto const letter = letter_of_root(root);
    if (!letter)
        return fail(ERROR_DIR_NOT_ROOT);
    auto const volume = win32::volume_of_drive(*letter);
    if (!volume)
        return fail(ERROR_PATH_NOT_FOUND);
    struct stat info {};
    if (volume->root_info(info) != 0)
        return fail(ERROR_NOT_READY, win32::code_page_from_utf8(volume->problem()));

    copy_cut_to(volume_name, volume_name_size, volume->label());
    if (serial_number != nullptr)
        *serial_number = volume->serial_number();
    if (max_component_length != nullptr)
        *max_component_length = 255;
    if (file_system_flags != nullptr)
        *file_system_flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    copy_cut_to(file_system_name, file_system_name_size, volume->file_system_name());
    return TRUE;
}
