// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - scaling pixels with a real resampling filter, pixman's
// separable convolution.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

namespace logo {

enum class Filter {
    // For photos: a Lanczos window when shrinking, linear between source
    // pixels when enlarging.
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
