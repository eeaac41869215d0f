// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads a GIF picture with giflib.
//
// The first image of the file is read, laid on the file's logical screen as
// a viewer draws it: what it does not cover, and its transparent colour, are
// transparent. The screen's and the image's sizes are checked before any
// pixel is made, and against the fewest bytes LZW can hold that many pixels
// in. A file that ends before the image's data does, a record of an unknown
// kind, a code the data cannot have and an image without a colour table are
// refused.
#pragma once

#include "quorvane-logo/PictureLimits.h"

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace companion {

// The pixels with their alpha, not laid over anything. `name` is the file's
// name for the messages. Throws PictureError.
vcl::PixelImage read_gif(std::span<std::uint8_t const> bytes, std::string const& name);
// The same, adding to `warnings` what was passed over to give the picture.
vcl::PixelImage read_gif(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings);

}
