// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reduces a picture to a palette of few colours with
// libimagequant, dithered.
#pragma once

#include "logo/LogoFormat.h"
#include "platform/vcl/graphics/PixelImage.h"

#include <span>
#include <vector>

namespace logo {

struct QuantizedPicture {
    std::vector<Rgb> palette; // at most the colours asked for
    // One index into `palette` a pixel, top row first.
    std::vector<std::uint8_t> indices;
};

// Chooses at most `max_colours` (2 to 256) colours for the picture and maps
// every pixel to them with error diffusion. `importance`, when given, holds
// a byte a pixel, top row first: how much the pixel counts in the choice of
// colours, 255 the most. Throws std::runtime_error when the library fails
// (it runs out of memory).
QuantizedPicture quantize(vcl::PixelImage const& picture, int max_colours,
    std::span<std::uint8_t const> importance = {});

}
