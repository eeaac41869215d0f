// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - a logo as the bytes of the bitmap file the boot screen
// reads.
#pragma once

#include "logo/LogoFormat.h"

#include <cstdint>
#include <vector>

namespace logo {

// The whole file: file header, 40-byte info header, 256 colours, the pixel
// rows bottom row first (320 bytes a row, which needs no padding).
std::vector<std::uint8_t> encode_logo(Logo const& logo);

}
