// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/logo/LogoEncoder.h"

namespace logo {

namespace {

// Writes the low byte first, as bitmap files store numbers, whatever the machine's own order: 320
// (0x0140) goes out as 40 01. Bits above the low sixteen are dropped.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

}

// Every field is appended, so its place in the file is the sum of what was pushed before it;
// cycle_start lands at byte 50 only while the order and widths stay as they are.
std::vector<std::uint8_t> encode_logo(Logo const& logo)
{
    std::vector<std::uint8_t> out;
    out.reserve(logo_file_size);
    out.push_back('B');
    out.push_back('M');
    put_u32(out, logo_file_size);
    put_u32(out, 0);
    put_u32(out, pixel_data_offset);

    put_u32(out, info_header_size);
    put_u32(out, logo_width);
    put_u32(out, logo_height); // positive: bottom row first
    put_u16(out, 1);           // planes
    put_u16(out, logo_bit_count);
    put_u32(out, 0); // uncompressed
    put_u32(out, std::uint32_t { logo_width } * logo_height);
    // About 96 dots an inch, as paint programs write.
    put_u32(out, 3780);
    put_u32(out, 3780);
    put_u32(out, palette_entries);
    put_u32(out, logo.cycle_start);

    for (Rgb const& colour : logo.palette) {
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
        out.push_back(0);
    }
    // Pixels are held top row first, so the walk runs backwards: row 399, starting at index
    // 127680, is written first.
    for (int row = logo_height - 1; row >= 0; --row) {
        auto const start = logo.pixels.begin() + std::ptrdiff_t { row } * logo_width;
        out.insert(out.end(), start, start + logo_width);
    }
    return out;
}

}
