// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - the start-up screen built into IO.SYS: the extract
// command, which writes it out as a logo file, and the logo that check and
// preview take from an IO.SYS.
#pragma once

#include "logo/LogoCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace companion {

extern char const extract_help[];

// quorvane-logo extract IO.SYS OUT: the exit status, 0 when OUT holds the
// screen, 1 when there is none or a file cannot be read or written, 2 for
// a command line it does not understand.
int run_extract(std::vector<std::string> const& arguments);

// The bytes a command shows or checks as a logo: the file itself, or, for
// a file that is no bitmap and holds a built-in start-up screen (an
// IO.SYS), that screen. The name may be a Windows path (NamedFile.h).
// Throws FileError when the file cannot be read.
std::vector<std::uint8_t> read_logo_or_screen(std::string const& name);

// The check of what read_logo_or_screen gives, reading of a bitmap only
// what the check looks at: its headers, its colour table and the pixels of
// a logo's size, or a run-length stream whole. Throws FileError.
logo::CheckResult check_logo_or_screen(std::string const& name);

// The preview of what read_logo_or_screen gives; the exit status.
int run_preview_of_logo_or_screen(std::string const& name);

}
