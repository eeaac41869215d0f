// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/LogoEncoder.h"
#include "platform/win32/rules/LittleEndian.h"

namespace logo {

using win32::append_le16;
using win32::append_le32;

// Every field is placed only by the order and width of the appends, so adding, dropping or moving
// one shifts all that follows. `logo.pixels` must hold all 320 x 400 entries, as the row copies do
// not check.
std::vector<std::uint8_t> encode_logo(Logo const& logo)
{
    std::vector<std::uint8_t> out;
    out.reserve(logo_file_size);
    out.push_back('B');
    out.push_back('M');
    append_le32(out, logo_file_size);
    append_le32(out, 0);
    append_le32(out, pixel_data_offset);

    append_le32(out, info_header_size);
    append_le32(out, logo_width);
    append_le32(out, logo_height); // positive: bottom row first
    append_le16(out, 1);           // planes
    append_le16(out, logo_bit_count);
    append_le32(out, 0); // uncompressed
    append_le32(out, std::uint32_t { logo_width } * logo_height);
    // About 96 dots an inch, as paint programs write.
    append_le32(out, 3780);
    append_le32(out, 3780);
    append_le32(out, palette_entries);
    // Lands at byte 50, cycle_field_offset, where check_file reads it back.
    append_le32(out, logo.cycle_start);

    // Bitmap colours are stored blue first, with a fourth byte of zero.
    for (Rgb const& colour : logo.palette) {
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
        out.push_back(0);
    }
    // Memory has the top row first, so row 399 is written first.
    for (int row = logo_height - 1; row >= 0; --row) {
        auto const start = logo.pixels.begin() + std::ptrdiff_t { row } * logo_width;
        out.insert(out.end(), start, start + logo_width);
    }
    return out;
}

}
