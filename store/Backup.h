// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one-time backup of the system logos.
//
// The backup folder "original" in the home directory is made once and then
// only read. It is either whole or not there: the logos are copied into a
// temporary folder beside it, flushed, and that folder takes the name
// "original" only when every system logo that exists was copied whole. It
// also records which logos did not exist, so that a restore can take away a
// logo installed later where there was none.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace store {

// Makes the backup folder in the current directory, which must be the home
// directory. When none of the three system logos exists, makes nothing, so
// that a drive mapped later still gets its backup. Raises EInOutError when
// a step fails, after removing what it made.
void make_backup();

// The backup names recorded as absent in the backup folder `folder`, or
// nothing for a folder made before the record was kept. Raises EInOutError
// when the record is there and cannot be read.
std::optional<std::vector<std::string>> absent_logos(std::string const& folder);

}
