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
// fractions of a pixel) scaled to `out_width` by `out_height` pixels, as
// ScreenResampler scales it. The picture's edge pixels stretch outwards, so
// its edges do not darken.
vcl::PixelImage resample(vcl::PixelImage const& source, double x, double y, double width, double height,
    int out_width, int out_height, Filter filter = Filter::Smooth);

// One pass of the Lanczos3 window over a picture that is handed over row
// by row, in any order, so that the whole picture is never held: each row
// is scaled across as it comes and added into every output row it
// reaches. It holds the output alone, in floating point, however large the
// picture. ScreenResampler runs two of them.
class RowResampler {
public:
    RowResampler(int source_width, int source_height, double x, double y, double width, double height, int out_width,
        int out_height);

    // Whether the output reads source row `row` (top row 0) at all.
    bool needs(int row) const;
    // Source row `row`: source_width pixels, four bytes each (RGBA). Each
    // row the output needs is given once.
    void add_row(int row, std::span<std::uint8_t const> rgba);
    void add_row(int row, std::span<float const> rgba);
    // The output, once every row it needs has been given.
    vcl::PixelImage finish() const;
    // The same in floating point, clamped to 0 to 255, four values a pixel.
    std::vector<float> finish_clamped() &&;

private:
    template <typename Channel>
    void add(int row, std::span<Channel const> rgba);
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

// The Smooth resample as a screen shows a picture, its rows handed over as
// to RowResampler: the picture is first rebuilt at `fineness` times the
// output's size in each direction (the Lanczos3 window read between its
// pixels, or gathering them when shrinking) and clamped to the range a
// channel holds, since no screen shows light below black or above white;
// each output pixel then takes the average of that rebuilt picture around
// it, through the Lanczos3 window at the output's own scale. Against one
// pass of the window (RowResampler alone), the overshoot of a strong edge
// is clamped before it is averaged instead of after, and a picture scaled
// by about 1 is averaged over each stored pixel's area, not read at its
// centre: what ImageMagick's Lanczos gives when it places a picture to the
// fraction of a pixel through a larger size. It holds the rebuilt picture,
// `fineness` squared times the output, in floating point.
class ScreenResampler {
public:
    static constexpr int fineness = 3;

    ScreenResampler(int source_width, int source_height, double x, double y, double width, double height, int out_width,
        int out_height);
    bool needs(int row) const { return m_fine.needs(row); }
    void add_row(int row, std::span<std::uint8_t const> rgba) { m_fine.add_row(row, rgba); }
    vcl::PixelImage finish() &&;

private:
    RowResampler m_fine;
    int m_out_width;
    int m_out_height;
};

}
