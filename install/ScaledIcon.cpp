// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the icon at the sizes the desktop asks for, by whole pixels.
#include "install/ScaledIcon.h"

#include <algorithm>
#include <cstddef>

namespace desktop {

// Fills the square result row by row, looking up one source pixel for each result pixel and
// copying its four bytes unchanged.
vcl::PixelImage ScaledIcon(vcl::PixelImage const& icon, int size)
{
    vcl::PixelImage scaled;
    scaled.width = scaled.height = size;
    scaled.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        // Multiplying before dividing keeps the fraction: row 5 of 6 from a 4-pixel icon is 5 * 4
        // / 6 = 3, below icon.height.
        int const from_y = y * icon.height / size;
        for (int x = 0; x < size; ++x) {
            int const from_x = x * icon.width / size;
            auto const source = icon.rgba.begin() + (static_cast<std::ptrdiff_t>(from_y) * icon.width + from_x) * 4;
            std::copy_n(source, 4, scaled.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * size + x) * 4);
        }
    }
    return scaled;
}

}
