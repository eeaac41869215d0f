// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads a JPEG picture with libjpeg-turbo.
//
// Baseline, progressive and arithmetic-coded JPEGs are read, in grey,
// YCbCr, RGB, CMYK and YCCK; CMYK as Adobe's programs write it (255 for no
// ink) when the file has Adobe's marker. An embedded ICC profile is
// honoured (ColourProfile.h); CMYK without one is turned into RGB as ink
// takes away light. The frame's size is checked as soon as libjpeg has read
// it. A file that ends early or whose data is damaged is refused; only
// stray bytes between segments, which lose nothing, are let by. At most 500
// scans are read, and libjpeg's own memory is held to what the largest
// picture needs.
#pragma once

#include "quorvane-logo/PictureLimits.h"

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace companion {

// The pixels, opaque. `name` is the file's name for the messages. Throws
// PictureError.
vcl::PixelImage read_jpeg(std::span<std::uint8_t const> bytes, std::string const& name);
// The same, adding to `warnings` what was passed over to give the picture.
vcl::PixelImage read_jpeg(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings);

}
