// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads a PNG picture with libpng.
//
// Every kind of PNG is read: palette, grey and colour, 1 to 16 bits a
// channel, interlaced or not, transparency by alpha or by tRNS; 16-bit
// channels are rounded to 8 bits. An embedded ICC profile is honoured
// (ColourProfile.h). The size in the header is checked before libpng is
// given the file, and against the fewest bytes in which deflate can hold
// that many pixels. A file that ends before its IEND chunk, or whose data is
// damaged, is refused.
#pragma once

#include "quorvane-logo/PictureLimits.h"

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace companion {

// The pixels with their alpha, not laid over anything. `name` is the file's
// name for the messages. Throws PictureError.
vcl::PixelImage read_png(std::span<std::uint8_t const> bytes, std::string const& name);
// The same, adding to `warnings` what was passed over to give the picture.
vcl::PixelImage read_png(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings);

}
