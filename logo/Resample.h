// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - scaling pixels: photos through a Lanczos3 filter of the
// program's own, logos' pixels through pixman.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <span>
#include <vector>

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

// The Smooth resample of a picture that is handed over row by row, in any
// order, so that the whole picture is never held: each row is scaled
// across as it comes and added into every output row it reaches. It holds
// the output alone, in floating point, however large the picture. The
// result is resample's, for the same part and size.
class RowResampler {
public:
    RowResampler(int source_width, int source_height, double x, double y, double width, double height, int out_width,
        int out_height);

    // Whether the output reads source row `row` (top row 0) at all.
    bool needs(int row) const;
    // Source row `row`: source_width pixels, four bytes each (RGBA). Each
    // row the output needs is given once.
    void add_row(int row, std::span<std::uint8_t const> rgba);
    // The output, once every row it needs has been given.
    vcl::PixelImage finish() const;

private:
    struct Reach {
        int out_row;
        float weight;
    };
    int m_source_width;
    int m_out_width;
    int m_out_height;
    int m_across_count;
    std::vector<float> m_across_weights;
    std::vector<std::uint32_t> m_across_offsets;
    int m_row_first = 0;
    // For each source row from m_row_first, the output rows it reaches,
    // from m_reach_start[row] to m_reach_start[row + 1].
    std::vector<std::size_t> m_reach_start;
    std::vector<Reach> m_reach;
    std::vector<float> m_line;
    std::vector<float> m_sum;
};

}
