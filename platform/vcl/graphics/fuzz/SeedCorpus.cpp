// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed corpus: one small bitmap of every kind the
// decoder knows, made by the bitmap builder. With --held the files are
// written from their pixel-data offset on (the last 4 bytes of the file
// header, then the held image), as the decoder target takes them; otherwise
// whole, as the picture target takes them.
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vcl::testing::BitmapLayout;
using vcl::testing::Colour;
using vcl::testing::Encoding;

// Builds a fixed list of small bitmaps in memory, then writes each one as a .bmp file into the
// folder given on the command line. The palette, index and colour functions supply the contents by
// arithmetic on positions alone, so they give the same values on every run. Palette components
// wrap at 256: entry 5 starts with 265, stored as 9. The folder must already exist, since opening
// a file does not create it.
std::vector<Colour> palette(std::size_t count)
{
    std::vector<Colour> colours;
    for (std::size_t i = 0; i < count; ++i)
        colours.push_back({ std::uint8_t(i * 53), std::uint8_t(i * 29 + 7), std::uint8_t(255 - i) });
    return colours;
}

// The first three columns depend on the row alone, so each row opens with a run of equal indices;
// row 2 of a 5-wide bitmap is 2, 2, 2, 17, 22.
std::uint8_t index(int x, int y)
{
    return std::uint8_t(x < 3 ? y : x * 5 + y);
}

// Nothing wraps at the sizes used below: at x 4, y 2 the components are 160, 120 and 180.
Colour colour(int x, int y)
{
    return { std::uint8_t(x * 40), std::uint8_t(y * 60), std::uint8_t((x ^ y) * 30) };
}

struct Seed {
    char const* name;
    std::vector<std::uint8_t> bytes;
};

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--held]\n", argv[0]);
        return 2;
    }
    std::string const folder = argv[1];
    // The switch counts only as the second argument; any other word there is ignored and whole
    // files are written.
    bool const held = argc > 2 && std::string(argv[2]) == "--held";
    // The colour count is passed apart from the layout, so a table can be shorter than the bit
    // depth allows, as the 5 colours of "4bit-used5" are.
    auto indexed = [](BitmapLayout const& layout, std::size_t colours) {
        return vcl::testing::build_indexed_bitmap(layout, palette(colours), index);
    };
    auto direct = [](BitmapLayout const& layout) { return vcl::testing::build_direct_bitmap(layout, colour); };
    // Names become file names, so each must be unique or a later seed overwrites an earlier one.
    std::vector<Seed> const seeds = {
        { "1bit", indexed({ .width = 9, .height = 3, .bit_count = 1 }, 2) },
        { "4bit", indexed({ .width = 5, .height = 3, .bit_count = 4 }, 16) },
        { "4bit-used5", indexed({ .width = 5, .height = 3, .bit_count = 4 }, 5) },
        { "8bit", indexed({ .width = 5, .height = 3, .bit_count = 8 }, 12) },
        { "8bit-topdown", indexed({ .width = 5, .height = 3, .bit_count = 8, .top_down = true }, 12) },
        { "rle8", indexed({ .width = 9, .height = 3, .bit_count = 8, .encoding = Encoding::RunLength }, 12) },
        { "rle4", indexed({ .width = 9, .height = 3, .bit_count = 4, .encoding = Encoding::RunLength }, 16) },
        { "rle8-delta",
            vcl::testing::build_bitmap_file({ .width = 6, .height = 4, .bit_count = 8, .encoding = Encoding::RunLength },
                palette(4), { 2, 1, 0, 2, 2, 1, 0, 3, 1, 2, 3, 0, 0, 0, 3, 3, 0, 1 }) },
        { "core1", indexed({ .width = 9, .height = 3, .bit_count = 1, .core_header = true }, 2) },
        { "core8", indexed({ .width = 5, .height = 3, .bit_count = 8, .core_header = true }, 256) },
        { "core24", direct({ .width = 5, .height = 3, .bit_count = 24, .core_header = true }) },
        { "16bit", direct({ .width = 5, .height = 3, .bit_count = 16 }) },
        { "16bit-565", direct({ .width = 5, .height = 3, .bit_count = 16, .encoding = Encoding::BitFields }) },
        { "24bit", direct({ .width = 5, .height = 3, .bit_count = 24 }) },
        { "32bit", direct({ .width = 3, .height = 2, .bit_count = 32 }) },
        { "32bit-fields",
            direct({ .width = 3,
                .height = 2,
                .bit_count = 32,
                .encoding = Encoding::BitFields,
                .red_mask = 0x00FF0000,
                .green_mask = 0x0000FF00,
                .blue_mask = 0x000000FF }) },
        { "8bit-gap", vcl::testing::with_gap_before_pixels(indexed({ .width = 5, .height = 3, .bit_count = 8 }, 12), 6) },
        { "core8-short-table",
            vcl::testing::with_colour_table_cut_to(indexed({ .width = 5, .height = 3, .bit_count = 8, .core_header = true }, 256), 24) },
    };
    for (Seed const& seed : seeds) {
        std::string const path = folder + "/" + seed.name + ".bmp";
        // Skipping 10 of the header's 14 bytes leaves its last 4 in front of the image, so a
        // 100-byte file is written as 90.
        std::size_t const skip = held ? 10 : 0;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(seed.bytes.data()) + skip,
            static_cast<std::streamsize>(seed.bytes.size() - skip));
        // A failed open is caught here too, as the stream stays failed through the write. The
        // files already written are left in place.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
