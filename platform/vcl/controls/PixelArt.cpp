// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - small images the program draws itself.
#include "platform/vcl/controls/PixelArt.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <vector>

namespace vcl {

// Turns rows of letters into RGBA pixels and paints such images through FLTK. pixel_art writes
// four bytes a pixel, with alpha either 0 or 255. draw_pixels blends them over a background into
// three-byte RGB, so that fl_draw_image gets plain opaque data.
PixelImage pixel_art(std::initializer_list<std::string_view> rows, std::initializer_list<PaletteColour> legend)
{
    PixelImage image;
    image.height = static_cast<int>(rows.size());
    image.width = rows.size() == 0 ? 0 : static_cast<int>(rows.begin()->size());
    // Zero bytes make the pixels transparent from the start, so a letter without a legend entry
    // needs no write.
    image.rgba.assign(static_cast<std::size_t>(image.width * image.height) * 4, 0);
    std::size_t offset = 0;
    for (std::string_view const row : rows) {
        for (int x = 0; x < image.width; ++x, offset += 4) {
            // A row shorter than the first is filled up with '.', and a longer one is cut at the
            // image's width.
            char const key = x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] : '.';
            for (PaletteColour const& colour : legend) {
                if (colour.key != key)
                    continue;
                image.rgba[offset] = colour.red;
                image.rgba[offset + 1] = colour.green;
                image.rgba[offset + 2] = colour.blue;
                image.rgba[offset + 3] = 0xFF;
                // The first entry wins when the legend repeats a key.
                break;
            }
        }
    }
    return image;
}

void draw_pixels(PixelImage const& image, int x, int y, Fl_Color background)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    unsigned char red = 0, green = 0, blue = 0;
    Fl::get_color(background, red, green, blue);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(image.width * image.height) * 3);
    for (std::size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
        unsigned const alpha = image.rgba[pixel * 4 + 3];
        unsigned char const behind[3] = { red, green, blue };
        for (std::size_t channel = 0; channel < 3; ++channel) {
            unsigned const front = image.rgba[pixel * 4 + channel];
            // Front 200 over 100 at alpha 128 gives (25600 + 12700) / 255 = 150.
            rgb[pixel * 3 + channel] = static_cast<unsigned char>((front * alpha + behind[channel] * (255 - alpha)) / 255);
        }
    }
    fl_draw_image(rgb.data(), x, y, image.width, image.height, 3);
}

}
