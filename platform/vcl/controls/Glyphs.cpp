// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the pictures on the buttons and in the error report.
#include "platform/vcl/controls/Glyphs.h"

#include "platform/vcl/controls/PixelArt.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vcl {

// Makes four pictures, each built on the first call of its function and kept in a static there, so
// later calls return the same image by reference. The two 16-pixel glyphs are written out as rows
// of characters, which pixel_art turns into pixels with the colours listed for the letters. The
// two 32-pixel icons are computed: disc_icon decides by distance from the centre what is inside,
// rim or shadow, and asks the icon's own function for the inside colours.
PixelImage const& check_mark_glyph()
{
    static PixelImage const glyph = pixel_art(
        {
            "................",
            "................",
            "................",
            "...........g....",
            "..........gG....",
            ".........gGG....",
            "...g....gGGg....",
            "...Gg..gGGg.....",
            "...GGggGGg......",
            "....GGGGg.......",
            ".....GGg........",
            "......G.........",
            "................",
            "................",
            "................",
            "................",
        },
        { { 'G', 0x00, 0x80, 0x00 }, { 'g', 0x00, 0xFF, 0x00 } });
    return glyph;
}

PixelImage const& cross_glyph()
{
    static PixelImage const glyph = pixel_art(
        {
            "................",
            "................",
            "................",
            "...RR......RR...",
            "...RRr....rRR...",
            "....RRr..rRR....",
            ".....RRrrRR.....",
            "......RRRR......",
            "......RRRR......",
            ".....RRrrRR.....",
            "....RRr..rRR....",
            "...RRr....rRR...",
            "...RR......RR...",
            "................",
            "................",
            "................",
        },
        { { 'R', 0xFF, 0x00, 0x00 }, { 'r', 0x80, 0x00, 0x00 } });
    return glyph;
}

namespace {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// A 32-pixel icon of a message box: a disc with a rim of `rim` and a grey
// shadow to the lower right; `face(x, y, distance)` colours the inside.
template<typename Face>
PixelImage disc_icon(Rgb rim, Face face)
{
    constexpr int size = 32;
    PixelImage image;
    image.width = image.height = size;
    // Starts with zero alpha everywhere, so the pixels no branch below writes stay transparent
    // around the disc and its shadow.
    image.rgba.assign(size * size * 4, 0);
    auto put = [&](int x, int y, Rgb colour) {
        auto const offset = static_cast<std::size_t>((y * size + x) * 4);
        image.rgba[offset] = colour.red;
        image.rgba[offset + 1] = colour.green;
        image.rgba[offset + 2] = colour.blue;
        image.rgba[offset + 3] = 0xFF;
    };
    // The centre lies between pixels 14 and 15, which keeps the disc symmetrical: it covers 1 to
    // 28 both ways. The shadow, moved by 2, ends at 30, still within the 32 pixels.
    double const centre = 14.5;
    double const radius = 14.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double const distance = std::hypot(x - centre, y - centre);
            double const shadow_distance = std::hypot(x - centre - 2, y - centre - 2);
            // The order matters: the shadow is tested last, so it shows only where the disc and
            // rim do not cover it.
            if (distance <= radius - 1.0)
                put(x, y, face(x, y, distance, radius));
            else if (distance <= radius)
                put(x, y, rim);
            else if (shadow_distance <= radius)
                put(x, y, Rgb { 0x80, 0x80, 0x80 });
        }
    }
    return image;
}

}

PixelImage const& stop_icon()
{
    static PixelImage const icon = disc_icon({ 0x80, 0x00, 0x00 }, [](int x, int y, double distance, double radius) {
        // The cross: two bars three pixels thick, inside the disc.
        int const along = x - y;
        // Zero on the rising diagonal, since 29 is twice the centre's 14.5. Pixel (20, 20) has
        // along 0 and distance about 7.8, under the limit of 9.5, so it is white; (22, 22), at
        // about 10.6, is red.
        int const across = x + y - 29;
        bool const on_cross = distance < radius - 4.5 && (std::abs(along) <= 1 || std::abs(across) <= 1);
        return on_cross ? Rgb { 0xFF, 0xFF, 0xFF } : Rgb { 0xFF, 0x00, 0x00 };
    });
    return icon;
}

PixelImage const& question_icon()
{
    // The question mark, a pixel a character, its top left at 11, 8.
    static char const* const mark[] = {
        "..#####..",
        ".##...##.",
        "###...###",
        "###...###",
        "......###",
        ".....###.",
        "....###..",
        "...###...",
        "...###...",
        "...###...",
        ".........",
        "...###...",
        "...###...",
        "...###...",
    };
    static PixelImage const icon = disc_icon({ 0x00, 0x00, 0x00 }, [](int x, int y, double, double) {
        int const mark_x = x - 11, mark_y = y - 8;
        // The range tests come before the lookup, so a pixel outside the 9 by 14 mark never
        // indexes the table and turns white. Pixel (13, 8) reads row 0, column 2, a '#', and turns
        // blue.
        bool const on_mark = mark_y >= 0 && mark_y < 14 && mark_x >= 0 && mark_x < 9 && mark[mark_y][mark_x] == '#';
        return on_mark ? Rgb { 0x00, 0x00, 0xFF } : Rgb { 0xFF, 0xFF, 0xFF };
    });
    return icon;
}

}
