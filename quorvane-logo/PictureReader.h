// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads the picture a logo is made from.
//
// The kind is told by the file's first bytes, not its name, and each kind
// is read by the library made for it: PNG by libpng (PngReader.h), JPEG by
// libjpeg-turbo (JpegReader.h), GIF by giflib (GifReader.h), bitmaps by the
// program's own bitmap decoder (BmpReader.h). Every reader checks the size a
// file declares before it makes room for a pixel and refuses a file cut
// short (PictureLimits.h). Transparent parts are laid over black, the colour
// of the screen around the boot screen's logo, so the pixels given are
// opaque.
#pragma once

#include "quorvane-logo/PictureLimits.h"

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace companion {

// Throws PictureError when the file cannot be read, is of a kind not read
// here, or cannot be decoded.
vcl::PixelImage read_picture(std::string const& path);

// The same for a file already read, `name` naming it in the messages; what
// was passed over is added to `warnings`.
vcl::PixelImage read_picture(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings);

// Whether the bytes start as a picture of a kind read here.
bool is_picture_read(std::span<std::uint8_t const> bytes);

}
