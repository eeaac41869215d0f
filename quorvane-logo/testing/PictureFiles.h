// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - pictures drawn in code and written as PNG and JPEG files,
// for the tests and the README's pictures, so that no picture comes from
// outside the project.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <string>

namespace logo::testing {

// A picture that looks like a photo: a sky that darkens upwards, a low sun
// with a glow, hills in layers, a lake that mirrors the sky, and a little
// grain. The alpha channel is opaque.
vcl::PixelImage draw_photo(int width, int height);

enum class PngColours {
    Rgb,
    Rgba,
    Grey,      // the red channel only
    GreyAlpha, // the red channel and alpha
};

// Writes an 8-bit PNG; throws std::runtime_error.
void write_png(std::string const& path, vcl::PixelImage const& image, PngColours colours);
inline void write_png(std::string const& path, vcl::PixelImage const& image, bool with_alpha)
{
    write_png(path, image, with_alpha ? PngColours::Rgba : PngColours::Rgb);
}

// Writes a GIF of the colours, each rounded to the nearest of a 6 x 6 x 6
// colour cube (alpha ignored), without compression: every pixel is a code
// of its own; throws std::runtime_error.
void write_gif(std::string const& path, vcl::PixelImage const& image);

// Writes a baseline JPEG of the colours (alpha ignored); throws
// std::runtime_error.
void write_jpeg(std::string const& path, vcl::PixelImage const& image, int quality = 90);

}
