// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the small pictures of the file controls: one for each kind of
// drive and the open and closed folders, 16 by 16 pixels in the colours of
// a 16-colour screen, drawn here pixel by pixel.
#pragma once

#include "platform/win32/Types.h"

namespace vcl {

enum class FileIcon {
    NoIcon,
    FixedDrive,
    RemovableDrive,
    CdRomDrive,
    RemoteDrive,
    RamDrive,
    OpenFolder,
    ClosedFolder,
};

inline constexpr int file_icon_size = 16;

// The picture of a drive of GetDriveTypeA's type; a type the system does
// not know shows as a fixed disk.
FileIcon icon_of_drive_type(UINT type);

// Draws an icon with its top left corner at (x, y) in the current window.
void draw_file_icon(FileIcon icon, int x, int y);

}
