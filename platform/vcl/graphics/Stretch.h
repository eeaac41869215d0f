// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a picture stretched or squeezed to fill a box.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <vector>

namespace vcl {

// The source row or column that row or column `target` of `target_size`
// shows: the one its top-left corner falls on.
inline std::int64_t stretched_source(int target, int target_size, std::int64_t source_size)
{
    return static_cast<std::int64_t>(target) * source_size / target_size;
}

// The pixels stretched (or squeezed) to width by height, three bytes a
// pixel, top row first. Each target pixel takes the source pixel its
// top-left corner falls on, so rows and columns are dropped or repeated
// whole, as Windows stretches a colour bitmap.
std::vector<unsigned char> stretch_to_rgb(PixelImage const& source, int width, int height);

}
