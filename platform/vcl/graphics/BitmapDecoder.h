// Quorvane - turns a held bitmap image into pixels for drawing.
//
// The held image is a bitmap file without its 14-byte file header, so it
// starts at the info header; the pixel data follows the colour table
// (BitmapInfo.h). Any file the user picks reaches this code, so it reads
// only inside the held bytes, refuses dimensions it would have to take on
// trust, and gives nothing for what it cannot decode: such a picture draws
// as nothing.
//
// What it decodes: 1, 4, 8, 16, 24 and 32 bits a pixel uncompressed; RLE8
// and RLE4; bit fields at 16 and 32 bits; the 12-byte header of the older
// format; top-down bitmaps (negative height). Every decoded pixel is opaque,
// as the 4th byte of a 32-bit pixel is reserved in this format, except the
// pixels an RLE stream never sets (skipped by a delta, an early end of line
// or end of bitmap, or a stream that stops short), which are left fully
// transparent black so that whatever is behind shows through.
//
// What it refuses: a width or height of 0, below 0 or above 32768 pixels;
// more than 64 Mi pixels in all (so the pixels it makes never pass 256 MiB);
// an uncompressed bitmap whose pixel data is not all there, every row padded
// to 4 bytes, the last one included (a file cut short is refused, not drawn
// in part); a colour table that runs past the end; an RLE bitmap stored
// top-down or with the wrong bit count; bit-field masks that are not
// contiguous or overlap; any other bit count or compression. A palette
// index past the colour table's end draws black.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vcl {

inline constexpr std::int64_t max_bitmap_side = 32768;
inline constexpr std::int64_t max_bitmap_pixels = std::int64_t { 64 } * 1024 * 1024;

std::optional<PixelImage> decode_bitmap(std::span<std::uint8_t const> held_image);

}
