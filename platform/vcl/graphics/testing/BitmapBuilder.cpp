// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/rules/LittleEndian.h"

#include <bit>
#include <stdexcept>

namespace vcl::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

using win32::append_le16;
using win32::append_le32;

// Writes bitmap files byte by byte. The indexed and direct builders ask a callback for each pixel,
// walk the rows in stored order, pack them, and hand the finished pixel data to build_bitmap_file,
// which puts the headers and colour table in front. The last two functions work the other way:
// they take a finished file, add or remove bytes before the pixels, and then rewrite its length
// and pixel offset to match. The info header is left alone there, so it can disagree with the
// table on purpose.
std::size_t row_stride(int width, int bit_count)
{
    // Rounds up to whole 32-bit units: 13 pixels of 4 bits are 52 bits, (52 + 31) / 32 = 2 units,
    // so 8 bytes.
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bit_count) + 31) / 32 * 4;
}

// Rows in the order they are stored: bottom row first unless top-down.
int image_row(BitmapLayout const& layout, int stored_row)
{
    // With 3 rows stored bottom-up, stored row 0 is image row 2.
    return layout.top_down ? stored_row : layout.height - 1 - stored_row;
}

std::uint32_t pack_channel(std::uint8_t component, std::uint32_t mask)
{
    // An empty mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so it
    // leaves here.
    if (mask == 0)
        return 0;
    // The mask's bits must be adjacent, since one shift and one count describe it. For 0x07E0 the
    // shift is 5 and the width 6: 255 >> 2 = 63, and 63 << 5 = 0x07E0. Wider fields are filled
    // from the top, so 255 in 10 bits becomes 1020.
    int const shift = std::countr_zero(mask);
    int const bits = std::popcount(mask);
    std::uint32_t const field = bits <= 8 ? std::uint32_t { component } >> (8 - bits)
                                          : std::uint32_t { component } << (bits - 8);
    return (field << shift) & mask;
}

// One stored row of palette indices as RLE8 or RLE4: runs of equal pixels,
// stretches of three or more unequal ones stored as they are.
void encode_row(std::vector<std::uint8_t> const& row, bool four_bit, Bytes& out)
{
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        // The count is stored in one byte, so a longer run is split at 255.
        while (i + run < row.size() && row[i + run] == row[i] && run < 255)
            ++run;
        std::size_t stretch = 0;
        // A stretch ends before a pixel that equals its successor, leaving that pair to a run. In
        // 1 2 3 4 4 the stretch is 1 2 3; the last pixel of a row has no successor and always
        // counts.
        if (run == 1) {
            while (i + stretch < row.size() && stretch < 255
                && (i + stretch + 1 >= row.size() || row[i + stretch + 1] != row[i + stretch]))
                ++stretch;
        }
        // After a zero byte the counts 0, 1 and 2 are codes for end of row, end of bitmap and
        // move, so a literal stretch needs at least 3 pixels. Shorter ones go out as runs of one.
        if (stretch >= 3) {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(stretch));
            Bytes packed;
            for (std::size_t k = 0; k < stretch; ++k) {
                if (!four_bit)
                    packed.push_back(row[i + k]);
                else if (k % 2 == 0)
                    packed.push_back(static_cast<std::uint8_t>(row[i + k] << 4));
                else
                    packed.back() = static_cast<std::uint8_t>(packed.back() | row[i + k]);
            }
            // Literal stretches are padded to an even length: 5 pixels of 4 bits take 3 bytes and
            // one of padding.
            if (packed.size() % 2 != 0)
                packed.push_back(0);
            out.insert(out.end(), packed.begin(), packed.end());
            i += stretch;
        } else {
            out.push_back(static_cast<std::uint8_t>(run));
            // An RLE4 run alternates between the two halves of its byte, so both hold the same
            // index: 5 is written as 0x55.
            out.push_back(four_bit ? static_cast<std::uint8_t>(row[i] << 4 | row[i]) : row[i]);
            i += run;
        }
    }
}

}

Bytes build_bitmap_file(BitmapLayout const& layout, std::vector<Colour> const& palette, Bytes const& pixel_data)
{
    int const bits = layout.bit_count;
    // Stays 0 for direct colour, where no table is needed.
    std::size_t const full_palette = bits >= 1 && bits <= 8 ? std::size_t { 1 } << bits : 0;

    Bytes info;
    std::vector<Colour> table = palette;
    if (layout.core_header) {
        // The older header has no field for a colour count, so the table must have exactly the
        // length the bit count implies.
        table.resize(full_palette);
        append_le32(info, 12);
        append_le16(info, static_cast<std::uint32_t>(layout.width));
        append_le16(info, static_cast<std::uint32_t>(layout.height));
        append_le16(info, 1);
        append_le16(info, static_cast<std::uint32_t>(bits));
        for (Colour const& c : table) {
            info.push_back(c.blue);
            info.push_back(c.green);
            info.push_back(c.red);
        }
    } else {
        std::uint32_t colours_used = 0;
        // A short table is kept and its length recorded: 5 colours at 8 bits store 5. An empty or
        // full one stores 0, meaning the full table, and is brought to that size. With direct
        // colour the given colours are written and counted as they are.
        if (full_palette == 0 || (!table.empty() && table.size() < full_palette))
            colours_used = static_cast<std::uint32_t>(table.size());
        else
            table.resize(full_palette);
        std::uint32_t compression = 0;
        if (layout.encoding == Encoding::RunLength)
            compression = bits == 4 ? 2 : 1;
        else if (layout.encoding == Encoding::BitFields)
            compression = 3;
        append_le32(info, 40);
        append_le32(info, static_cast<std::uint32_t>(layout.width));
        // A negative height marks rows stored from the top.
        append_le32(info, static_cast<std::uint32_t>(layout.top_down ? -layout.height : layout.height));
        append_le16(info, 1);
        append_le16(info, static_cast<std::uint32_t>(bits));
        append_le32(info, compression);
        append_le32(info, static_cast<std::uint32_t>(pixel_data.size()));
        append_le32(info, 2835); // 72 dots an inch
        append_le32(info, 2835);
        append_le32(info, colours_used);
        append_le32(info, 0);
        // The masks follow the 40-byte header without being part of its stated size. As they sit
        // in `info`, the pixel offset below still counts them.
        if (layout.encoding == Encoding::BitFields) {
            append_le32(info, layout.red_mask);
            append_le32(info, layout.green_mask);
            append_le32(info, layout.blue_mask);
        }
        for (Colour const& c : table) {
            info.push_back(c.blue);
            info.push_back(c.green);
            info.push_back(c.red);
            info.push_back(0);
        }
    }

    Bytes file;
    file.push_back('B');
    file.push_back('M');
    append_le32(file, static_cast<std::uint32_t>(14 + info.size() + pixel_data.size()));
    append_le32(file, 0);
    append_le32(file, static_cast<std::uint32_t>(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixel_data.begin(), pixel_data.end());
    return file;
}

Bytes build_indexed_bitmap(BitmapLayout const& layout, std::vector<Colour> const& palette,
    std::function<std::uint8_t(int x, int y)> const& index)
{
    int const bits = layout.bit_count;
    if (bits != 1 && bits != 4 && bits != 8)
        throw std::invalid_argument("indexed bitmaps have 1, 4 or 8 bits a pixel");
    // Run-length data needs the compression field, which the older header lacks, and the format
    // does not allow it for top-down rows.
    if (layout.encoding == Encoding::RunLength && (bits == 1 || layout.top_down || layout.core_header))
        throw std::invalid_argument("run-length bitmaps are 4 or 8 bits, bottom-up, Windows header");

    // Keeps an index from spilling into its neighbour's bits when packed: at 4 bits, 0x1F becomes
    // 0x0F.
    std::uint8_t const index_mask = static_cast<std::uint8_t>((1u << bits) - 1);
    Bytes data;
    for (int stored = 0; stored < layout.height; ++stored) {
        int const y = image_row(layout, stored);
        std::vector<std::uint8_t> row;
        for (int x = 0; x < layout.width; ++x)
            row.push_back(static_cast<std::uint8_t>(index(x, y) & index_mask));
        if (layout.encoding == Encoding::RunLength) {
            encode_row(row, bits == 4, data);
            data.push_back(0);
            // The last row closes with the end-of-bitmap code 0 1 in place of the end-of-row code
            // 0 0.
            data.push_back(stored + 1 == layout.height ? 1 : 0);
            continue;
        }
        Bytes packed(row_stride(layout.width, bits), 0);
        for (std::size_t x = 0; x < row.size(); ++x) {
            std::size_t const bit = x * static_cast<std::size_t>(bits);
            // The leftmost pixel takes the highest bits. At 1 bit, pixel 10 goes into byte 1,
            // shifted left by 8 - 1 - 2 = 5.
            packed[bit / 8] = static_cast<std::uint8_t>(packed[bit / 8] | row[x] << (8 - bits - bit % 8));
        }
        data.insert(data.end(), packed.begin(), packed.end());
    }
    return build_bitmap_file(layout, palette, data);
}

Bytes build_direct_bitmap(BitmapLayout const& layout, std::function<Colour(int x, int y)> const& colour,
    std::vector<Colour> const& palette)
{
    int const bits = layout.bit_count;
    if (bits != 16 && bits != 24 && bits != 32)
        throw std::invalid_argument("direct-colour bitmaps have 16, 24 or 32 bits a pixel");
    bool const fields = layout.encoding == Encoding::BitFields;
    // Without bit fields the masks are those Windows assumes. 24 and 32 bits share one set, which
    // gives the byte order blue, green, red.
    std::uint32_t const red_mask = fields ? layout.red_mask : bits == 16 ? 0x7C00 : 0xFF0000;
    std::uint32_t const green_mask = fields ? layout.green_mask : bits == 16 ? 0x03E0 : 0x00FF00;
    std::uint32_t const blue_mask = fields ? layout.blue_mask : bits == 16 ? 0x001F : 0x0000FF;

    Bytes data;
    for (int stored = 0; stored < layout.height; ++stored) {
        int const y = image_row(layout, stored);
        Bytes row;
        for (int x = 0; x < layout.width; ++x) {
            Colour const c = colour(x, y);
            std::uint32_t const pixel = pack_channel(c.red, red_mask) | pack_channel(c.green, green_mask)
                | pack_channel(c.blue, blue_mask);
            // The low byte goes first, as in the rest of the file.
            for (int byte = 0; byte < bits / 8; ++byte)
                row.push_back(static_cast<std::uint8_t>(pixel >> (8 * byte)));
        }
        row.resize(row_stride(layout.width, bits), 0);
        data.insert(data.end(), row.begin(), row.end());
    }
    return build_bitmap_file(layout, palette, data);
}

// Blue changes fastest, so the colour made of steps r, g and b has index 36r + 6g + b; the greys
// start at 216.
std::vector<Colour> standard_palette()
{
    std::vector<Colour> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back({ static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                    static_cast<std::uint8_t>(b * 51) });
    // Greys that the cube lacks: 1, 7, 13, ... never meets a multiple of 51.
    for (int level = 1; palette.size() < 256; level += 6) {
        // The 40 greys end at 1 + 39 * 6 = 235, so the cast loses nothing.
        auto const v = static_cast<std::uint8_t>(level);
        palette.push_back({ v, v, v });
    }
    return palette;
}

Bytes build_bitmap(int width, int height, std::function<std::uint8_t(int x, int y)> const& index)
{
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bit_count = 8;
    return build_indexed_bitmap(layout, standard_palette(), index);
}

}

namespace vcl::testing {

namespace {

using win32::read_le32;
using win32::write_le32;

// The file header's length and pixel-data offset after bytes were put in or
// taken out before the pixels.
void set_offset_and_length(Bytes& file, std::size_t pixel_offset)
{
    // The length is taken from the vector, so this must run after the bytes have been inserted or
    // erased.
    write_le32(file, 2, static_cast<std::uint32_t>(file.size()));
    write_le32(file, 10, static_cast<std::uint32_t>(pixel_offset));
}

}

Bytes with_gap_before_pixels(Bytes file, std::size_t gap, std::uint8_t filler)
{
    // Read before the insertion, as it marks where the gap goes; the pixels then start `gap` bytes
    // later.
    std::size_t const offset = read_le32(file, 10);
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(offset), gap, filler);
    set_offset_and_length(file, offset + gap);
    return file;
}

Bytes with_colour_table_cut_to(Bytes file, std::size_t entries)
{
    std::size_t const header_size = read_le32(file, 14);
    std::size_t const entry_size = header_size == 12 ? 3 : 4;
    // With a 40-byte header and 16 entries the table ends at 14 + 40 + 64 = 118. In a full 8-bit
    // file bytes 118 to 1077 are then erased, and the pixels start at 118.
    std::size_t const table_end = 14 + header_size + entries * entry_size;
    std::size_t const offset = read_le32(file, 10);
    // Equal positions pass and erase nothing; a table end past the pixels would make the erase
    // range run backwards.
    if (table_end > offset)
        throw std::invalid_argument("the colour table is already that short");
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(table_end),
        file.begin() + static_cast<std::ptrdiff_t>(offset));
    set_offset_and_length(file, table_end);
    return file;
}

}
