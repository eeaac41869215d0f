// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the program's icon.
#include "ui/ApplicationIcon.h"

#include "platform/vcl/controls/PixelArt.h"

#include <iterator>

#include <string_view>

namespace ui {

namespace {

// The 16 colours, by the letters the pictures below are written with.
constexpr vcl::PaletteColour Palette[] = {
    { 'K', 0x00, 0x00, 0x00 }, // black
    { 'G', 0x80, 0x80, 0x80 }, // grey
    { 'S', 0xC0, 0xC0, 0xC0 }, // silver
    { 'W', 0xFF, 0xFF, 0xFF }, // white
    { 'N', 0x00, 0x00, 0x80 }, // navy
    { 'B', 0x00, 0x00, 0xFF }, // blue
    { 'T', 0x00, 0x80, 0x80 }, // teal
    { 'A', 0x00, 0xFF, 0xFF }, // aqua
    { 'Y', 0xFF, 0xFF, 0x00 }, // yellow
    { 'O', 0x80, 0x80, 0x00 }, // olive
    { 'R', 0xFF, 0x00, 0x00 }, // red
    { 'M', 0x80, 0x00, 0x00 }, // maroon
};

// A screen on its stand, with `s` for the picture on it.
constexpr std::string_view Screen[] = {
    "KKKKKKKKKKKKKKKKKK",
    "KWWWWWWWWWWWWWWWWK",
    "KWSSSSSSSSSSSSSSGK",
    "KWSGGGGGGGGGGGGWGK",
    "KWSGsssssssssssWGK",
    "KWSGsssssssssssWGK",
    "KWSGsssssssssssWGK",
    "KWSGsssssssssssWGK",
    "KWSGsssssssssssWGK",
    "KWSGsssssssssssWGK",
    "KWSGsssssssssssWGK",
    "KWSWWWWWWWWWWWWWGK",
    "KWSSSSSSSSSSSSSSGK",
    "KGGGGGGGGGGGGGGGGK",
    "KKKKKKKKKKKKKKKKKK",
    "......KGGGGK......",
    "...KKKKKKKKKKKK...",
    "...KSSSSSSSSSSGK..",
    "...KKKKKKKKKKKKK..",
};

// The three logos, 11 by 7 pixels each: a sky at start-up, a night while
// shutting down, and the black of a machine that may be switched off, with
// its line of orange text.
constexpr std::string_view StartUpPicture = "BBWWBBBBBBB"
                                            "BWWWWBBBWWB"
                                            "BBBBBBBWWWW"
                                            "BBBBBBBBBBB"
                                            "AAAAAAAAAAA"
                                            "TTAAAAAAATT"
                                            "TTTTTTTTTTT";
constexpr std::string_view ShuttingPicture = "NNNNNNNNWNN"
                                             "NNYYNNNNNNN"
                                             "NYYNNNNNNWN"
                                             "NYYNNNNNNNN"
                                             "NNYYNNNNNNN"
                                             "NNNNNNNWNNN"
                                             "NNNNNNNNNNN";
constexpr std::string_view OffPicture = "KKKKKKKKKKK"
                                        "KKKKKKKKKKK"
                                        "KRRRORRRRRK"
                                        "KKKKKKKKKKK"
                                        "KKRRRROORKK"
                                        "KKKKKKKKKKK"
                                        "KKKKKKKKKKK";

void put(vcl::PixelImage& icon, int x, int y, char key)
{
    if (x < 0 || y < 0 || x >= icon.width || y >= icon.height)
        return;
    for (vcl::PaletteColour const& colour : Palette) {
        if (colour.key != key)
            continue;
        std::size_t const at = static_cast<std::size_t>((y * icon.width + x) * 4);
        icon.rgba[at] = colour.red;
        icon.rgba[at + 1] = colour.green;
        icon.rgba[at + 2] = colour.blue;
        icon.rgba[at + 3] = 0xFF;
    }
}

// Letters the palette lacks ('.') leave what is behind.
void draw_screen(vcl::PixelImage& icon, int left, int top, std::string_view picture)
{
    std::size_t picture_pixel = 0;
    for (int row = 0; row < static_cast<int>(std::size(Screen)); ++row) {
        std::string_view const line = Screen[row];
        for (int column = 0; column < static_cast<int>(line.size()); ++column) {
            char key = line[static_cast<std::size_t>(column)];
            if (key == 's')
                key = picture_pixel < picture.size() ? picture[picture_pixel++] : 'K';
            put(icon, left + column, top + row, key);
        }
    }
}

}

vcl::PixelImage const& ApplicationIcon()
{
    static vcl::PixelImage const icon = [] {
        vcl::PixelImage image;
        image.width = image.height = 32;
        image.rgba.assign(32 * 32 * 4, 0);
        // Cascaded from the top left, the start-up screen behind.
        draw_screen(image, 0, 0, StartUpPicture);
        draw_screen(image, 7, 6, ShuttingPicture);
        draw_screen(image, 14, 12, OffPicture);
        return image;
    }();
    return icon;
}

}
