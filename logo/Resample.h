// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - scaling pixels: photos through a Lanczos3 filter of the
// program's own, logos' pixels through pixman.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

namespace logo {

enum class Filter {
    // For photos: a Lanczos3 window, when shrinking and when enlarging,
    // each result clamped to 0 to 255.
    Smooth,
    // For showing a logo's pixels larger: every pixel repeated the same
    // whole number of times, then bilinear the rest of the way, so pixels
    // keep hard edges and one size, with a soft seam of at most a pixel.
    Sharp,
};

// A part of `source` (from `x`, `y`, `width` by `height` source pixels, in
// fractions of a pixel) scaled to `out_width` by `out_height` pixels. The
// picture's edge pixels stretch outwards, so its edges do not darken.
vcl::PixelImage resample(vcl::PixelImage const& source, double x, double y, double width, double height,
    int out_width, int out_height, Filter filter = Filter::Smooth);

}
