// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the bitmap decoder on what the picture object hands it. The
// input is a bitmap file from its 11th byte on: the file header's 4-byte
// pixel-data offset, then the held image (the file after its 14-byte
// header).
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/vcl/graphics/Stretch.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t const offset = win32::read_le32(std::span(data, size), 0);
    std::span<std::uint8_t const> const held_image(data + 4, size - 4);
    if (auto const info = vcl::read_bitmap_info(held_image))
        (void)vcl::pixel_data_offset(*info);
    auto const image = vcl::decode_bitmap(held_image, offset);
    // What a preview box shows is the whole decode stretched, or nothing
    // when there is no whole decode.
    std::vector<std::uint8_t> const box = vcl::decode_bitmap_for_box(held_image, offset, 7, 5);
    if (vcl::bitmap_decodes(held_image, offset) != image.has_value() || box.empty() == image.has_value()
        || (image && box != vcl::stretch_to_rgb(*image, 7, 5)))
        std::abort();
    // The headers and the length alone tell as much.
    auto const head = held_image.first(std::min(held_image.size(), vcl::bitmap_head_size));
    if (vcl::bitmap_head_decodes(head, held_image.size(), offset) != image.has_value())
        std::abort();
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
