// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a logo kept before it is overwritten.
//
// No logo is overwritten unless its bytes are kept somewhere: in the
// drive's backup, as its original, or as what the program last wrote to it
// (BackupRecord.h). A logo that is neither was changed outside the
// program, or is on a copy of the disk that went its own way; before a
// confirm or a restore writes over it, it is copied into a folder beside
// the backups named for what it holds, the drive and the day: "kept logos
// WIN98 1A2B-3C4D 2027-01-03".
#pragma once

#include "store/DriveIdentity.h"
#include "store/LogoSlots.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace store {

// Keeps the logo of `logo` when it must be (above), the drive's backup
// being the folder `backup_folder`: copied into a folder of `home_folder`.
// Gives the kept copy's full path, or nothing when the logo is missing or
// its bytes are kept already. Raises EInOutError when the logo cannot be
// read or the copy cannot be made, so that nothing is then written over it.
std::optional<std::string> keep_unknown_logo(LogoSlot const& logo, std::string const& home_folder,
    std::string const& backup_folder, DriveIdentity const& drive);

// Each logo's name with its kept copy, as an operation kept them.
using KeptLogos = std::vector<std::pair<std::string, std::string>>;

// What an operation that kept logos tells the user of them, a sentence a
// logo kept; empty when it kept none. The operation's report says it
// beneath what failed, or as the report when nothing did (Report::note).
std::string kept_logos_said(KeptLogos const& kept);

}
