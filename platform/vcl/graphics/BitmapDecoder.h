// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - turns a held bitmap image into pixels for drawing.
//
// The held image is a bitmap file without its 14-byte file header, so it
// starts at the info header. The pixel data starts where the file header's
// offset says, when that lies inside the held image and past the info
// header (and the bit-field masks): a file may leave a gap after its colour
// table, or carry a shorter table than its header implies (common in the
// older format), of which only the entries before the pixels count. Without an
// offset, or with one outside those bounds, the pixel data follows the
// colour table (BitmapInfo.h). Any file the user picks reaches this code,
// so it reads only inside the held bytes, refuses dimensions it would have
// to take on trust, and gives nothing for what it cannot decode: such a
// picture draws as nothing.
//
// What it decodes: 1, 4, 8, 16, 24 and 32 bits a pixel uncompressed; RLE8
// and RLE4; bit fields at 16 and 32 bits; the 12-byte header of the older
// format; top-down bitmaps (negative height). Every decoded pixel is opaque,
// as the 4th byte of a 32-bit pixel is reserved in this format, except the
// pixels an RLE stream never sets (skipped by a delta, an early end of line
// or end of bitmap, or a stream that stops short), which are left fully
// transparent black so that whatever is behind shows through.
//
// What it refuses: a file longer than max_bitmap_file_size; a width or
// height of 0, below 0 or above 32768 pixels; more than 64 Mi pixels in all
// (so the pixels it makes never pass 256 MiB); an uncompressed bitmap whose pixel data is not all there, every row padded
// to 4 bytes, the last one included (a file cut short is refused, not drawn
// in part); a colour table that runs past the end; an RLE bitmap stored
// top-down or with the wrong bit count; bit-field masks that are not
// contiguous or overlap; any other bit count or compression. A palette
// index past the colour table's end draws black.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vcl {

inline constexpr std::int64_t max_bitmap_side = 32768;
inline constexpr std::int64_t max_bitmap_pixels = std::int64_t { 64 } * 1024 * 1024;
// The longest bitmap file the decoder takes: the pixel data of the largest
// bitmap at 32 bits a pixel, and 64 KiB for the headers, a colour table and
// a gap before the pixels. The picture object refuses a longer file before
// reading it.
inline constexpr std::uint64_t max_bitmap_file_size = std::uint64_t { max_bitmap_pixels } * 4 + 64 * 1024;

// `file_pixel_offset` is the file header's pixel-data offset, counted from
// the start of the file; nothing means the offset that follows from the
// headers.
std::optional<PixelImage> decode_bitmap(std::span<std::uint8_t const> held_image,
    std::optional<std::uint32_t> file_pixel_offset = std::nullopt);

// Whether decode_bitmap gives pixels, found without decoding them: from the
// headers and the held image's length alone. (A run-length stream needs no
// look: whatever it holds, it draws, a stream that stops short as far as it
// goes.)
bool bitmap_decodes(std::span<std::uint8_t const> held_image,
    std::optional<std::uint32_t> file_pixel_offset = std::nullopt);

// What is wrong with the run-length stream of an RLE8 or RLE4 bitmap whose
// headers decode_bitmap takes, in words for the user, or nothing when the
// stream is sound (or the bitmap is not run-length). decode_bitmap draws a
// damaged stream as far as it goes, as the boot screen's own reader does;
// this is for the programs that refuse one instead. A sound stream ends
// with its end-of-bitmap mark, has no run or stored pixels past the end of
// a row, no move past the last column or row, and no pixels after the last
// row.
std::optional<std::string> run_length_damage(std::span<std::uint8_t const> held_image,
    std::optional<std::uint32_t> file_pixel_offset = std::nullopt);

// The most of a held image's start that bitmap_head_decodes looks at: the
// Windows info header and the three bit-field masks behind it.
inline constexpr std::size_t bitmap_head_size = 52;

// The same as bitmap_decodes for a held image of `held_size` bytes of
// which only the start, `head`, has been read: its first bitmap_head_size
// bytes, or all of it when it is shorter. So a file can be refused from its
// headers before the rest of it is read.
bool bitmap_head_decodes(std::span<std::uint8_t const> head, std::uint64_t held_size,
    std::optional<std::uint32_t> file_pixel_offset);

// How much of a held image of `held_size` bytes, whose start `head` is
// (its first bitmap_head_size bytes, or all of it when shorter),
// decode_bitmap_rows needs held: up to the pixel data of an uncompressed
// bitmap, all of a run-length one. Nothing when decode_bitmap would give
// nothing.
std::optional<std::uint64_t> bitmap_rows_start(std::span<std::uint8_t const> head, std::uint64_t held_size,
    std::optional<std::uint32_t> file_pixel_offset);

// What decode_bitmap gives, row by row, for a reader that does not hold
// the pixels: each row `wanted` asks for (top row 0) is given to `take` once,
// as RGBA of the bitmap's width, and only one row is held at a time.
// `held_start` is the held image's first bitmap_rows_start bytes; an
// uncompressed bitmap's stored rows are read by `read` (the row's offset
// in the held image and the bytes to fill), in the order they are stored.
// False, with nothing read or given, when decode_bitmap would give nothing.
using RowWanted = std::function<bool(int top_row)>;
using RowRead = std::function<void(std::uint64_t at, std::span<std::uint8_t> into)>;
using RowTake = std::function<void(int top_row, std::span<std::uint8_t const> rgba)>;
bool decode_bitmap_rows(std::span<std::uint8_t const> held_start, std::uint64_t held_size,
    std::optional<std::uint32_t> file_pixel_offset, RowWanted const& wanted, RowRead const& read, RowTake const& take);

// The bitmap as a box of `box_width` by `box_height` pixels shows it:
// exactly stretch_to_rgb (Stretch.h) of what decode_bitmap gives, but of an
// uncompressed bitmap only the pixels the box shows are decoded, so a large
// bitmap costs no more than a small one, and of a run-length one only the
// rows the box shows are kept while its stream is read. Empty when
// decode_bitmap gives nothing.
std::vector<std::uint8_t> decode_bitmap_for_box(std::span<std::uint8_t const> held_image,
    std::optional<std::uint32_t> file_pixel_offset, int box_width, int box_height);

}
