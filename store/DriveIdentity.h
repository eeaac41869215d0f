// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - which drive the system logos are on.
//
// A backup belongs to the drive it was made from: the drive c: of a user
// with two virtual machines is one disk image on one day and another the
// next. A FAT drive (a disk image) is told by its volume serial number and
// label, as Windows tells volumes apart; a folder drive by the host folder
// it is mapped to. The identity is kept with the backup, in its drive
// record, as a few lines of text. A FAT drive's record holds its label
// too, to show, but the label is no part of its identity: a user renames a
// volume and goes on using the same disk; the serial number stays.
#pragma once

#include <string>

namespace store {

struct DriveIdentity {
    // The drive record's text, each line ended by CR LF.
    std::string record;
    // A short name a user knows the drive by: the volume label and serial
    // number ("WIN98 1A2B-3C4D"), or the host folder's own name ("drive_c").
    // It names the drive's backup folder; only characters that every
    // Windows file name allows.
    std::string name;
};

// Whether two drive records name the same drive: the same volume serial
// number for a FAT drive, whatever the labels, and the same host folder
// for a folder drive.
bool same_drive(std::string const& record, std::string const& other);

// The identity of the drive that holds the system logos. Raises
// rtl::Exception, saying why, when the drive cannot be read.
DriveIdentity logo_drive_identity();

}
