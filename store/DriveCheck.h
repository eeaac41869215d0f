// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the logos' drive checked again right before a write.
//
// The drive c: of a running program can become another disk: a user
// copies another machine's image over the one it is linked to, or moves
// one into its place. Before every confirm and every restore the drive's
// identity is read again (for an image the file layer recognises the image
// anew when its file, size or change time differ from what it last saw),
// and a drive that is not the one of the start is taken for the drive it
// now is: its own backup is found, or made first, so that no write goes to
// one drive with another drive's backup.
#pragma once

#include "store/DriveIdentity.h"

#include <string>

namespace store {

// Reads the identity of the logos' drive again. When it is another drive
// than `drive`, `drive` becomes it and `backup_folder` the name of its
// backup in `home_folder`, found or made now (Backup.h), and this gives
// true. Leaves the current directory as it found it. Raises as
// logo_drive_identity() and backup_of_drive() do.
bool follow_logo_drive(DriveIdentity& drive, std::string& backup_folder, std::string const& home_folder);

}
