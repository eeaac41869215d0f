// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the backups of the system logos, one for each drive.
//
// A backup is made once for each drive that the system logos are found on
// (DriveIdentity.h) and then only read. The first drive's backup is the
// folder "original" in the home directory; every other drive's is a folder
// beside it named after the drive, "original WIN98 1A2B-3C4D" or "original
// drive_c". Each holds the logos that existed when it was made, a record of
// those that did not ("absent.dat", so that a restore takes away a logo
// added later) and its drive record ("drive.dat"). A backup is either
// whole or not there: the files are written into a temporary folder beside
// it, flushed, and that folder takes its name only when every one is whole.
#pragma once

#include "store/DriveIdentity.h"

#include <optional>
#include <string>
#include <vector>

namespace store {

// The name, in the current directory (the home directory), of the backup
// of the drive `drive`: the folder whose drive record is that drive's; else
// "original" when it has no drive record, which a home made before the
// records were kept has (its record is written now, and a record of the
// logos it lacks that the drive lacks too, when it has none); else a new
// backup, made now, of every logo the drive holds, none at all included.
// Raises EInOutError when a step fails, after removing what it made.
std::string backup_of_drive(DriveIdentity const& drive);

// The backup names recorded as absent in the backup folder `folder`, or
// nothing when it holds no such record. Raises EInOutError when the record
// is there and cannot be read.
std::optional<std::vector<std::string>> absent_logos(std::string const& folder);

// What the backup folder `folder` of the drive `drive` lacks to be whole:
// the names of the files that are missing (a logo's copy that its record of
// absent logos does not list, or one of the two records), empty when it is
// whole. Raises rtl::Exception when the folder is missing or is another
// drive's, and EInOutError when a record cannot be read.
std::vector<std::string> missing_from_backup(std::string const& folder, DriveIdentity const& drive);

// Whether a name in the home folder is one of a backup folder's.
bool is_backup_folder_name(std::string const& name);

}
