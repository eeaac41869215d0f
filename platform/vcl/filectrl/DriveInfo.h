// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the drive box shows of each drive.
#pragma once

#include "platform/win32/Types.h"

#include <string>
#include <vector>

namespace vcl {

struct DriveInfo {
    char letter; // lower case
    UINT type; // GetDriveTypeA's DRIVE_FIXED, DRIVE_REMOVABLE, ...
    std::string caption; // code page
};

// The drives of the drive map, in letter order.
//
// Each is captioned as the drive boxes of the time captioned it: the letter
// in lower case and a colon, then for a fixed disk, a CD-ROM or a RAM disk
// its volume label, lower case, in brackets ("c: [system]"), for a network
// drive the name the system gives it ("n: \\server\share"); a removable
// drive shows its letter alone ("a:"), so that listing the drives never
// makes the system look for a disk in it. A drive with no label shows its
// letter alone too.
std::vector<DriveInfo> read_drives();

}
