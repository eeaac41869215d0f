// Quorvane - the drives: which are mapped, what kind each is, its label.
#include "platform/win32/CodePage.h"
#include "platform/win32/CurrentDirectory.h"
#include "platform/win32/DriveMap.h"
#include "platform/win32/HostLookup.h"
#include "platform/win32/LastError.h"
#include "platform/win32/SysCalls.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/vfs.h>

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

bool root_folder_exists(std::string const& root)
{
    struct stat info {};
    return win32::sys_calls().stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The kind of drive a host file system makes, by its statfs magic number.
UINT drive_type_of_file_system(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x9660: // iso9660
    case 0x15013346: // udf
        return DRIVE_CDROM;
    case 0x6969: // nfs
    case 0x517B: // smb
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb2
    case 0x01021997: // 9p
    case 0x65735546: // fuse
    case 0x786F4256: // vboxsf
    case 0x5346414F: // afs
    case 0x00C36400: // ceph
        return DRIVE_REMOTE;
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
        return DRIVE_RAMDISK;
    default:
        return DRIVE_FIXED;
    }
}

// The first line of the ".windows-label" file in a drive's root, found
// without regard to case, as Wine keeps a drive's label; empty without one.
std::string label_of_drive(std::string const& root)
{
    win32::HostEntry const entry = win32::find_in_folder(root, ".windows-label");
    if (entry.error_number != 0 || !S_ISREG(entry.info.st_mode))
        return {};
    std::string const path = win32::join_host_path(root, entry.name);
    int const fd = win32::sys_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return {};
    std::string text;
    std::array<char, 256> buffer {};
    for (;;) {
        ssize_t const got = win32::sys_calls().read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
        if (text.find('\n') != std::string::npos || text.size() > 4096)
            break;
    }
    win32::sys_calls().close(fd);
    text = text.substr(0, text.find_first_of("\r\n"));
    return win32::code_page_from_utf8(text);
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
    DWORD drives = 0;
    for (char letter : win32::mapped_drives())
        drives |= DWORD { 1 } << (letter - 'a');
    return drives;
}

UINT GetDriveTypeA(LPCSTR root)
{
    auto const letter = letter_of_root(root);
    if (!letter)
        return DRIVE_NO_ROOT_DIR;
    auto const folder = win32::drive_root(*letter);
    if (!folder)
        return DRIVE_NO_ROOT_DIR;
    // A mapped drive whose folder is not there is a drive with no medium.
    if (!root_folder_exists(*folder))
        return DRIVE_REMOVABLE;
    struct statfs info {};
    if (::statfs(folder->c_str(), &info) != 0)
        return DRIVE_UNKNOWN;
    return drive_type_of_file_system(static_cast<long>(info.f_type));
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size, LPDWORD serial_number,
    LPDWORD max_component_length, LPDWORD file_system_flags, LPSTR file_system_name, DWORD file_system_name_size)
{
    auto const letter = letter_of_root(root);
    if (!letter)
        return fail(ERROR_DIR_NOT_ROOT);
    auto const folder = win32::drive_root(*letter);
    if (!folder)
        return fail(ERROR_PATH_NOT_FOUND);
    struct stat info {};
    if (win32::sys_calls().stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(ERROR_NOT_READY);

    copy_cut_to(volume_name, volume_name_size, label_of_drive(*folder));
    // The host file system's device number stands in for the serial number
    // a formatted disk carries: the same for every drive on one file system.
    if (serial_number != nullptr)
        *serial_number = static_cast<DWORD>(info.st_dev ^ (info.st_dev >> 32));
    if (max_component_length != nullptr)
        *max_component_length = 255;
    if (file_system_flags != nullptr)
        *file_system_flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    struct statfs file_system {};
    bool const is_cdrom = ::statfs(folder->c_str(), &file_system) == 0
        && drive_type_of_file_system(static_cast<long>(file_system.f_type)) == DRIVE_CDROM;
    copy_cut_to(file_system_name, file_system_name_size, is_cdrom ? "CDFS" : "NTFS");
    return TRUE;
}
