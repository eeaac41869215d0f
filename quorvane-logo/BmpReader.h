// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads a Windows bitmap picture.
//
// The pixels are the bitmap decoder's, which the main window draws with,
// so a bitmap looks the same in both programs. The companion also reads
// the later headers that the decoder does not: 52, 56, 108 and 124 bytes,
// as ImageMagick and most of today's programs write them. Their first 40
// bytes are the 40-byte header and their colour masks sit inside them, so
// the file is handed on as a 40-byte one with the masks behind the header;
// an alpha mask gives the pixels their transparency, and a profile embedded
// in a 124-byte header is honoured (ColourProfile.h). The size is checked
// first; a file cut short is refused.
#pragma once

#include "quorvane-logo/PictureLimits.h"

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace companion {

// The pixels with their alpha, not laid over anything: pixels an RLE
// stream leaves unset are transparent. `name` is the file's name for the
// messages. Throws PictureError.
vcl::PixelImage read_bmp(std::span<std::uint8_t const> bytes, std::string const& name);
// The same, adding to `warnings` what was passed over to give the picture.
vcl::PixelImage read_bmp(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings);

}
