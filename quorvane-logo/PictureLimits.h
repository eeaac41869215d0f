// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - what every picture reader holds a picture to before it
// makes room for a pixel, and the error the readers raise.
//
// A picture is held to the limits of the main window's bitmap decoder: at
// most 32768 pixels a side and 64 Mi pixels in all, so that no picture the
// companion reads needs more than 256 MiB of pixels. A reader checks the
// size a file declares as soon as it knows it, and, where the format sets a
// floor on the bytes a picture of that size needs, that the file is long
// enough to hold it: a few bytes that claim a huge picture are refused at
// once, not after the room for it has been made.
#pragma once

#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

// Why a picture could not be read, in words for the user.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reader passed over to give the picture, in words for the user: a
// colour profile that cannot be used, so the colours are taken as sRGB.
using PictureWarnings = std::vector<std::string>;

inline constexpr std::int64_t max_picture_side = vcl::max_bitmap_side;
inline constexpr std::int64_t max_picture_pixels = vcl::max_bitmap_pixels;

// "cannot read the GIF picture NAME: WHY".
[[noreturn]] void refuse_picture(std::string_view kind, std::string const& name, std::string const& why);

// Throws PictureError when a declared size is 0 on a side or past the
// limits.
void check_declared_size(std::string_view kind, std::string const& name, std::uint64_t width, std::uint64_t height);

// Throws PictureError when `file_size` bytes are fewer than `least_bytes`,
// the fewest in which the format can hold the declared picture.
void check_room_for_pixels(std::string_view kind, std::string const& name, std::uint64_t width,
    std::uint64_t height, std::uint64_t file_size, std::uint64_t least_bytes);

// A picture of the size, every pixel transparent black; the size must have
// passed check_declared_size.
vcl::PixelImage blank_picture(std::uint64_t width, std::uint64_t height);

}
