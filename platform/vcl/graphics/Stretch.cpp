// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a picture stretched or squeezed to fill a box.
#include "platform/vcl/graphics/Stretch.h"

namespace vcl {

// Gives an empty vector if any side is zero or negative, which also keeps stretched_source from
// dividing by zero. The caller must supply four bytes in rgba for each source pixel, as nothing
// here checks its length.
std::vector<unsigned char> stretch_to_rgb(PixelImage const& source, int width, int height)
{
    std::vector<unsigned char> rgb;
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return rgb;
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t out = 0;
    for (int y = 0; y < height; ++y) {
        auto const source_y = static_cast<std::size_t>(stretched_source(y, height, source.height));
        for (int x = 0; x < width; ++x) {
            auto const source_x = static_cast<std::size_t>(stretched_source(x, width, source.width));
            // Squeezing 4 columns to 2 reads columns 0 and 2. The fourth byte of each source pixel
            // is skipped.
            std::size_t const in = (source_y * static_cast<std::size_t>(source.width) + source_x) * 4;
            rgb[out++] = source.rgba[in];
            rgb[out++] = source.rgba[in + 1];
            rgb[out++] = source.rgba[in + 2];
        }
    }
    return rgb;
}

}
