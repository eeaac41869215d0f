// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - the form of a logo file that the boot screen shows, and a
// logo held in memory as palette and pixels.
//
// A logo file is a Windows bitmap of 320 x 400 pixels, 8 bits a pixel,
// uncompressed, with the 40-byte info header and a full table of 256
// colours. The boot screen draws it twice as wide as it is stored, on a 4:3
// screen, so a stored pixel shows 5/3 as wide as it is tall. The start-up
// logo's moving band is palette animation: the info header's "important
// colours" field names the first palette entry of a range that runs to the
// last entry and cycles; 0 there means nothing moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace logo {

inline constexpr int logo_width = 320;
inline constexpr int logo_height = 400;
inline constexpr int logo_bit_count = 8;
inline constexpr int palette_entries = 256;

// The shape of the screen the logo fills, width to height.
inline constexpr double screen_aspect = 4.0 / 3.0;

// Byte offsets counted from the start of the file.
inline constexpr std::size_t file_header_size = 14;
inline constexpr std::size_t info_header_size = 40;
inline constexpr std::size_t colour_table_offset = file_header_size + info_header_size;
inline constexpr std::size_t pixel_data_offset = colour_table_offset + 4 * palette_entries;
// The info header's "important colours" field, which holds the first
// palette entry that cycles.
inline constexpr std::size_t cycle_field_offset = 50;
inline constexpr std::size_t logo_file_size = pixel_data_offset + std::size_t { logo_width } * logo_height;

// The entries a band that moves is drawn in: the last twenty, where the
// stock start-up logo has its band.
inline constexpr int band_first_entry = 236;
inline constexpr int band_entries = palette_entries - band_first_entry;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(Rgb const&, Rgb const&) = default;
};

using Palette = std::array<Rgb, palette_entries>;

struct Logo {
    Palette palette {};
    // One palette index a pixel, top row first, logo_width a row.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t { logo_width } * logo_height);
    // The first entry that cycles, or 0 when nothing does.
    std::uint32_t cycle_start = 0;
};

}
