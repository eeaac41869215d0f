// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - PNG files of the desktop's icons, written and read with libpng.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <string>

namespace desktop {

// Writes `image` as an 8-bit RGBA PNG file at `path`. Returns an empty string
// when it succeeded, otherwise why it failed.
std::string WritePng(vcl::PixelImage const& image, std::string const& path);

}
