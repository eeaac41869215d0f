// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - small images the program draws itself (glyphs and icons),
// written as rows of letters that each stand for a colour.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <FL/Enumerations.H>

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace vcl {

struct PaletteColour {
    char key;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// One row a string, one pixel a letter; a letter the legend lacks (such as
// '.') is a transparent pixel. Every row has the first row's width.
PixelImage pixel_art(std::initializer_list<std::string_view> rows, std::initializer_list<PaletteColour> legend);

// Draws the image with its top left at (x, y), its transparent pixels
// showing `background`.
void draw_pixels(PixelImage const& image, int x, int y, Fl_Color background);

}
