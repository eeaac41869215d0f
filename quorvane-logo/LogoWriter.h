// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - writes a logo as the bitmap file the boot screen reads.
#pragma once

#include "platform/vcl/graphics/logo/LogoEncoder.h"

#include <string>

namespace logo {

// Writes the bytes to a file beside `path`, flushes it to the disk and
// renames it over `path`, so that a failed write leaves what was there.
// A new file gets the permissions the user's umask allows. A file that no
// one may write to is not replaced. Throws std::system_error naming the
// path when any step fails.
void write_file_atomically(std::string const& path, std::vector<std::uint8_t> const& bytes);

}
