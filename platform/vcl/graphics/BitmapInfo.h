// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the fields of a bitmap's info header that the picture object
// needs, where the pixel data starts behind it, and the file header that a
// saved bitmap gets.
//
// A bitmap is held as the file's bytes after the 14-byte file header, so the
// held image starts with the info header: the 40-byte Windows header or the
// 12-byte header of the older format. The file header's pixel-data offset is
// kept beside the held image and written back as it was; where it is
// missing or points nowhere sound, the pixels follow the colour table, whose
// size is computed here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vcl {

// Compression values of the Windows info header.
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

inline constexpr std::uint32_t BITMAPINFOHEADER_SIZE = 40;
inline constexpr std::uint32_t BITMAPCOREHEADER_SIZE = 12;
inline constexpr std::uint32_t BITMAPFILEHEADER_SIZE = 14;

struct BitmapInfo {
    std::uint32_t header_size = 0; // 40 or 12
    // Fields beyond the end of the held image read as zero; `complete` says
    // whether the whole header was there.
    bool complete = false;
    std::int64_t width = 0;
    // Negative for a top-down bitmap (Windows header only).
    std::int64_t height = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t compression = BI_RGB; // always BI_RGB for the older header
    std::uint32_t colours_used = 0;     // always 0 for the older header
};

// The info header at the start of a held image, or nothing when its size
// field is neither 40 nor 12 or the image is too short to hold that field.
std::optional<BitmapInfo> read_bitmap_info(std::span<std::uint8_t const> held_image);

// Bytes of colour table (and, for bit fields, of colour masks) between the
// info header and the pixel data. Computed in 64 bits: a hostile header may
// claim four billion colours.
std::uint64_t colour_table_size(BitmapInfo const& info);

// Where the pixel data starts, counted from the start of the held image.
std::uint64_t pixel_data_offset(BitmapInfo const& info);

// An info header by its size, in words for the user, the same in every
// message: "an info header of 64 bytes (the OS/2 2.x header)".
std::string info_header_words(std::uint32_t header_size);

}
