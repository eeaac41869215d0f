// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/PictureLimits.h"

namespace companion {

namespace {

std::string dimensions(std::uint64_t width, std::uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}

void refuse_picture(std::string_view kind, std::string const& name, std::string const& why)
{
    throw PictureError("cannot read the " + std::string(kind) + " picture " + name + ": " + why);
}

void check_declared_size(std::string_view kind, std::string const& name, std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0)
        refuse_picture(kind, name, "it claims " + dimensions(width, height) + ", which is no picture");
    // The sides are tested before the product, so width * height is computed only for sides of at
    // most 32768 and cannot overflow. Both tests are needed: 20000 x 20000 passes on its sides but
    // has 400 million pixels, while 32768 x 2048 is exactly 64 Mi and is accepted.
    if (width > static_cast<std::uint64_t>(max_picture_side) || height > static_cast<std::uint64_t>(max_picture_side)
        || width * height > static_cast<std::uint64_t>(max_picture_pixels))
        throw PictureError(name + " is too large a picture (" + dimensions(width, height)
            + "; at most 32768 a side and 64 Mi in all)");
}

void check_room_for_pixels(std::string_view kind, std::string const& name, std::uint64_t width,
    std::uint64_t height, std::uint64_t file_size, std::uint64_t least_bytes)
{
    // A file of exactly `least_bytes` passes, and a floor of 0 refuses nothing, as for a PNG so
    // small that its floor rounds down to 0.
    if (file_size < least_bytes)
        refuse_picture(kind, name,
            "its " + std::to_string(file_size) + " bytes cannot hold the " + dimensions(width, height)
                + " it claims (the file is cut short or damaged)");
}

vcl::PixelImage blank_picture(std::uint64_t width, std::uint64_t height)
{
    vcl::PixelImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // Four bytes a pixel, so the largest picture allowed takes 256 MiB. Without the earlier size
    // check the casts to int could lose part of a side.
    image.rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
    return image;
}

}
