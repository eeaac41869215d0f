// Fuzz target: the bitmap decoder on a held image (a bitmap file without
// its 14-byte file header), the bytes the picture object hands it.
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::span<std::uint8_t const> const held_image(data, size);
    if (auto const info = vcl::read_bitmap_info(held_image))
        (void)vcl::pixel_data_offset(*info);
    auto const image = vcl::decode_bitmap(held_image);
    if (!image)
        return 0;
    bool const sane = image->width > 0 && image->height > 0 && image->width <= vcl::max_bitmap_side
        && image->height <= vcl::max_bitmap_side
        && std::int64_t { image->width } * image->height <= vcl::max_bitmap_pixels
        && image->rgba.size() == std::size_t(image->width) * std::size_t(image->height) * 4;
    if (!sane)
        std::abort();
    return 0;
}
