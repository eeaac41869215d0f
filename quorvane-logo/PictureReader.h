// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads the picture a logo is made from.
//
// PNG, JPEG and GIF files are read by FLTK's image readers, bitmap files by
// the program's own bitmap decoder; the kind is told by the file's first
// bytes, not its name. Transparent parts are laid over black, the colour of
// the screen around the boot screen's logo, so the pixels given are opaque.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace logo {

// Why a picture could not be read, in words for the user.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws PictureError when the file cannot be read, is of a kind not read
// here, or cannot be decoded.
vcl::PixelImage read_picture(std::string const& path);

}
