// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the report of a start-up that could make no backup.
//
// The previews are loaded whatever happened to the backup, so that the
// user sees what the drive holds; the report of the failure then says what
// it means: no logo will be changed until a backup can be made.
#pragma once

#include <exception>
#include <string>

namespace store {

// The failure `failure` of the start-up's backup step, with the home folder
// `home_folder`, as the error to report: its message kept, and beneath it
// what it means for the user (a full disk named as such).
std::exception_ptr explained_backup_failure(std::exception_ptr const& failure, std::string const& home_folder);

}
