// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - turns the colours of a picture that carries an ICC
// profile into sRGB, the colours the logo is made in, with lcms2.
//
// A photo from a camera or an editor may be stored in a wider colour space
// (Adobe RGB, Display P3, ProPhoto) or as printing inks (CMYK); its numbers
// mean other colours than the same numbers in sRGB, and drawn as they are
// they look dull or wrong. A profile that cannot be read, or that is made
// for other data than the pixels (an RGB profile on a grey JPEG), is passed
// over: the pixels are taken as sRGB, as a viewer would show them.
#pragma once

#include "quorvane-logo/PictureLimits.h"

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace companion {

// What the four bytes of each pixel hold before the conversion.
enum class ProfiledPixels {
    Rgba,         // red, green, blue, alpha
    GreyInRed,    // a grey level in the first byte (the next two repeat it), alpha
    Cmyk,         // cyan, magenta, yellow, black; 0 is no ink
    InvertedCmyk, // the same with 255 for no ink, as Adobe's programs write it
};

// Converts the pixels in place to sRGB by the profile, perceptually, and
// tells whether it did. Alpha is kept; after CMYK it is 255. When it does
// not, the pixels are as they were.
bool convert_to_srgb(std::span<std::uint8_t const> profile, ProfiledPixels pixels, vcl::PixelImage& image);

// The same, adding a warning to `warnings` when there is a profile and it
// is not used, since the colours then are not what the picture meant.
bool convert_to_srgb(std::span<std::uint8_t const> profile, ProfiledPixels pixels, vcl::PixelImage& image,
    PictureWarnings& warnings);

// The warning for a profile left out, `why` saying why.
std::string profile_left_out(std::string const& why);

// CMYK pixels without a profile, turned into RGB as screens show ink: each
// ink takes away its share of light. Alpha becomes 255.
void convert_cmyk_naively(ProfiledPixels pixels, vcl::PixelImage& image);

}
