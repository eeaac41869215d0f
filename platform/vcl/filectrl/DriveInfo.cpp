// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the drive box shows of each drive.
#include "platform/vcl/filectrl/DriveInfo.h"

#include "platform/vcl/filectrl/NameOrder.h"
#include "platform/win32/Windows.h"

#include <cstring>

namespace vcl {

namespace {

// The volume label, or nothing when the drive has none or cannot be read.
std::string volume_label(std::string const& root)
{
    char label[MAX_PATH + 1] = {};
    // Fails, for example, on a CD-ROM drive with no disc in it; the caption is then the letter
    // alone.
    if (!GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
        return {};
    return std::string(label, strnlen(label, sizeof label));
}

std::string caption_of(char letter, UINT type, std::string const& root)
{
    std::string caption { letter, ':' };
    // Must stay ahead of volume_label(), the call that goes to the disk itself.
    if (type == DRIVE_REMOVABLE)
        return caption;
    std::string const label = volume_label(root);
    if (label.empty())
        return caption;
    // A network drive's label keeps its case and goes without brackets.
    if (type == DRIVE_REMOTE)
        return caption + " " + label;
    return caption + " [" + lower_case(label) + "]";
}

}

std::vector<DriveInfo> read_drives()
{
    std::vector<DriveInfo> drives;
    DWORD const mask = GetLogicalDrives();
    // Bit 0 stands for a:, bit 1 for b: and so on, so a mask of 12 (binary 1100) gives c: and d:.
    // A mask of 0 gives an empty list.
    for (int index = 0; index < 26; ++index) {
        if ((mask & (DWORD { 1 } << index)) == 0)
            continue;
        auto const letter = static_cast<char>('a' + index);
        std::string const root { letter, ':', '\\' };
        UINT const type = GetDriveTypeA(root.c_str());
        drives.push_back({ letter, type, caption_of(letter, type, root) });
    }
    return drives;
}

}
