// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - bitmap files made in code, for tests, the fuzz corpus and the
// demo drive, so that no bitmap comes from outside the project.
//
// Every builder gives a whole bitmap file, its 14-byte file header
// included, laid out as Windows lays it out: info header, colour table (bit
// fields first, for those), pixel data with rows padded to 4 bytes, stored
// bottom row first unless `top_down` is set.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vcl::testing {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(Colour const&, Colour const&) = default;
};

enum class Encoding {
    Rgb,       // uncompressed
    RunLength, // RLE8 at 8 bits a pixel, RLE4 at 4
    BitFields, // 16 or 32 bits a pixel with the masks below
};

struct BitmapLayout {
    int width = 1;
    int height = 1;
    int bit_count = 8;
    Encoding encoding = Encoding::Rgb;
    bool core_header = false; // the 12-byte header of the older format
    bool top_down = false;    // stored with a negative height, top row first
    std::uint32_t red_mask = 0xF800;
    std::uint32_t green_mask = 0x07E0;
    std::uint32_t blue_mask = 0x001F;
};

// The headers and colour table for `layout` followed by `pixel_data` as
// given, for tests that write the pixel data (or an RLE stream) by hand.
// The Windows header's colour count is the palette's size when that is
// smaller than the full palette for the bit count; the older header always
// gets the full palette, padded with black.
std::vector<std::uint8_t> build_bitmap_file(BitmapLayout const& layout, std::vector<Colour> const& palette,
    std::vector<std::uint8_t> const& pixel_data);

// A bitmap of 1, 4 or 8 bits a pixel, uncompressed or run-length encoded,
// each pixel the palette index that `index` gives for it (x from the left,
// y from the top).
std::vector<std::uint8_t> build_indexed_bitmap(BitmapLayout const& layout, std::vector<Colour> const& palette,
    std::function<std::uint8_t(int x, int y)> const& index);

// A bitmap of 16, 24 or 32 bits a pixel. At 16 bits and with bit fields
// each channel keeps its top bits, as many as its mask has; without bit
// fields 16 bits are 5-5-5. A direct-colour bitmap may still carry a colour
// table, a hint for displays of few colours, which sits before the pixels.
std::vector<std::uint8_t> build_direct_bitmap(BitmapLayout const& layout,
    std::function<Colour(int x, int y)> const& colour, std::vector<Colour> const& palette = {});

// The same bitmap with `gap` bytes of `filler` between its colour table and
// its pixel data; the file header's offset and length say so.
std::vector<std::uint8_t> with_gap_before_pixels(std::vector<std::uint8_t> file, std::size_t gap,
    std::uint8_t filler = 0xA5);

// The same bitmap with only the first `entries` entries of its colour table
// and its pixel data moved up behind them; the file header's offset and
// length say so, while the info header still implies the longer table.
std::vector<std::uint8_t> with_colour_table_cut_to(std::vector<std::uint8_t> file, std::size_t entries);

// 256 distinct colours: a 6x6x6 colour cube followed by 40 greys.
std::vector<Colour> standard_palette();

// An 8-bit, 256-colour bitmap of the standard palette.
std::vector<std::uint8_t> build_bitmap(int width, int height, std::function<std::uint8_t(int x, int y)> const& index);

}
