// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DriveIdentity.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"
#include "store/LogoSlots.h"

#include <cstdio>
#include <filesystem>

namespace store {

namespace {

// The drive letter of the system logos: all three are on one drive.
char logo_drive_letter()
{
    return LogoSlots[0].system_file[0];
}

// Keeps letters, digits and a few marks; anything else, a byte of another
// code page included, becomes "_", so that the name is a file name on
// every drive.
std::string plain_name(std::string const& text)
{
    std::string name;
    for (char const c : text) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == ' ';
        name.push_back(plain ? c : '_');
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    while (!name.empty() && name.front() == ' ')
        name.erase(name.begin());
    return name;
}

std::string last_component(std::string const& host_folder)
{
    std::size_t const slash = host_folder.find_last_of('/');
    return slash == std::string::npos ? host_folder : host_folder.substr(slash + 1);
}

// The record's line that identifies the drive: its first, "serial ..." or
// "folder ...".
std::string identifying_line(std::string const& record)
{
    return record.substr(0, record.find("\r\n"));
}

}

bool same_drive(std::string const& record, std::string const& other)
{
    std::string const line = identifying_line(record);
    return !line.empty() && line == identifying_line(other);
}

DriveIdentity logo_drive_identity()
{
    char const letter = logo_drive_letter();
    std::string const root = std::string(1, letter) + ":\\";
    char label[MAX_PATH + 1] = {};
    char file_system[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (!GetVolumeInformationA(root.c_str(), label, sizeof label, &serial, nullptr, nullptr, file_system,
            sizeof file_system)) {
        throw rtl::Exception("Drive " + std::string(1, letter) + ": cannot be read, so its logos cannot be backed up: "
            + rtl::EInOutError::MessageFor(GetLastError()), win32::last_failure().sentence);
    }
    DriveIdentity identity;
    std::string const file_system_name = file_system;
    if (file_system_name == "FAT" || file_system_name == "FAT32") {
        char serial_text[16];
        std::snprintf(serial_text, sizeof serial_text, "%04X-%04X", unsigned(serial >> 16), unsigned(serial & 0xFFFF));
        identity.record = std::string("serial ") + serial_text + "\r\nlabel " + label + "\r\n";
        std::string const label_name = plain_name(label);
        identity.name = label_name.empty() ? serial_text : label_name + " " + serial_text;
        return identity;
    }
    // A folder drive: its host folder, as the drive map names it, with the
    // "." and ".." of a relative link worked out in the name alone.
    std::string folder = std::filesystem::path(win32::drive_root(letter).value_or("")).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    identity.record = "folder " + folder + "\r\n";
    identity.name = plain_name(last_component(folder));
    if (identity.name.empty())
        identity.name = "folder";
    return identity;
}

}
