// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - pictures drawn in code and written as PNG, JPEG, GIF and
// bitmap files by the libraries made for each, and ICC profiles made by
// lcms2, for the tests, the fuzz seeds and the README's pictures, so that
// no picture comes from outside the project.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace companion::testing {

using Bytes = std::vector<std::uint8_t>;

// A picture that looks like a photo: a sky that darkens upwards, a low sun
// with a glow, hills in layers, a lake that mirrors the sky, and a little
// grain. The alpha channel is opaque.
vcl::PixelImage draw_photo(int width, int height);

enum class PngColours {
    Rgb,
    Rgba,
    Grey,      // the red channel only
    GreyAlpha, // the red channel and alpha
    Palette,   // colours of the 6 x 6 x 6 cube, alpha by a tRNS chunk
};

struct PngOptions {
    PngColours colours = PngColours::Rgba;
    int bit_depth = 8;    // 8, or 16 (each byte repeated) except for a palette
    bool interlaced = false;
    Bytes profile;        // an ICC profile for an iCCP chunk, or none
};

// A PNG of the picture, made by libpng; throws std::runtime_error.
Bytes encode_png(vcl::PixelImage const& image, PngOptions const& options);

// Writes an 8-bit PNG; throws std::runtime_error.
void write_png(std::string const& path, vcl::PixelImage const& image, PngColours colours);
inline void write_png(std::string const& path, vcl::PixelImage const& image, bool with_alpha)
{
    write_png(path, image, with_alpha ? PngColours::Rgba : PngColours::Rgb);
}

struct GifOptions {
    bool interlaced = false;
    int transparent_index = -1; // a colour of the table drawn transparent, or none
    int left = 0;               // where the image lies on the screen
    int top = 0;
    int screen_width = 0; // 0: the image's own
    int screen_height = 0;
};

// A GIF of the colours, each rounded to the nearest of a 6 x 6 x 6 colour
// cube (entry red * 36 + green * 6 + blue; alpha ignored), made by giflib;
// throws std::runtime_error.
Bytes encode_gif(vcl::PixelImage const& image, GifOptions const& options = {});

// Writes encode_gif of the picture; throws std::runtime_error.
void write_gif(std::string const& path, vcl::PixelImage const& image);

enum class JpegColours {
    YCbCr,
    Grey,         // the red channel only
    Cmyk,         // the four channels are cyan, magenta, yellow and black ink, 0 for none
    Ycck,         // the same inks, stored as YCCK
};

struct JpegOptions {
    int quality = 90;
    JpegColours colours = JpegColours::YCbCr;
    bool progressive = false;
    // CMYK and YCCK only: with Adobe's marker the inks are stored as Adobe's
    // programs store them, 255 for none; without it (CMYK only), as given.
    bool adobe_marker = true;
    Bytes profile; // an ICC profile for APP2 markers, or none
    // Grey only: progressive in a scan for each of the 64 coefficients and
    // a second scan refining each AC one, 127 scans in all, which is legal
    // and far more than any encoder writes.
    bool scan_a_coefficient = false;
};

// A JPEG of the picture, made by libjpeg-turbo; throws std::runtime_error.
Bytes encode_jpeg(vcl::PixelImage const& image, JpegOptions const& options);

// Writes a baseline JPEG of the colours (alpha ignored); throws
// std::runtime_error.
void write_jpeg(std::string const& path, vcl::PixelImage const& image, int quality = 90);

// A bitmap file with a 40-byte info header, as the bitmap builder makes
// them, given a later header instead: 52, 56, 108 or 124 bytes, the colour
// masks of a bit-field bitmap moved into it, `alpha_mask` at its place
// (56 bytes and more), and a 124-byte header's colour space sRGB or, with
// a profile, the profile embedded after the pixels.
Bytes with_later_info_header(Bytes const& bitmap, std::uint32_t header_size, std::uint32_t alpha_mask = 0,
    Bytes const& profile = {});

// Chromaticities of an RGB colour space: red, green and blue primaries and
// the white point, as CIE x, y.
struct Primaries {
    double red_x, red_y, green_x, green_y, blue_x, blue_y, white_x, white_y;
};
// The primaries of Adobe RGB (1998), a wider gamut than sRGB's, and its
// gamma of 563/256.
inline constexpr Primaries adobe_rgb_primaries { 0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290 };
inline constexpr double adobe_rgb_gamma = 563.0 / 256.0;

// A matrix-and-curve ICC profile of the primaries and a plain gamma, made
// by lcms2.
Bytes make_rgb_profile(Primaries const& primaries, double gamma);
// An ICC profile of sRGB itself.
Bytes make_srgb_profile();

}
