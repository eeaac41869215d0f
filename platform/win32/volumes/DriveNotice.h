// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the file layer has to tell the user about a drive.
//
// An error code says that a call failed; for a disk image it cannot say
// why in words a user can act on (the image is a qcow2 file, a virtual
// machine is running on it). The layer keeps that sentence here, and the
// application's error report shows it below the error's own message.
#pragma once

#include <optional>
#include <string>

namespace win32 {

// Keeps a sentence (UTF-8) for the next report; a newer one replaces it.
void note_drive_notice(std::string const& utf8_text);

// The sentence kept, in the code page, and forgets it.
std::optional<std::string> take_drive_notice();

}
