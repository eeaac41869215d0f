// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - decoded pixels, as the picture object gives them for drawing.
#pragma once

#include <cstdint>
#include <vector>

namespace vcl {

// Decoded pixels, top row first, four bytes a pixel: red, green, blue, alpha.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

}
