// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/win32/rules/LittleEndian.h"

namespace vcl {

namespace {

// Little-endian fields; bytes past the end of the held image count as zero.
std::uint32_t read_u16(std::span<std::uint8_t const> bytes, std::size_t at)
{
    std::array<std::uint8_t, 2> field {};
    // A field cut by the end keeps the bytes that are there: if only its first byte is held, the
    // result is that byte with a zero high half.
    for (std::size_t i = 0; i < field.size() && at + i < bytes.size(); ++i)
        field[i] = bytes[at + i];
    return win32::read_le16(field, 0);
}

std::uint32_t read_u32(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return read_u16(bytes, at) | (read_u16(bytes, at + 2) << 16);
}

}

// The size field alone picks the layout. A header cut short still gives a result, with its absent
// fields zero and `complete` false, so callers must check that flag where it matters.
std::optional<BitmapInfo> read_bitmap_info(std::span<std::uint8_t const> held_image)
{
    // The size field must be whole, because zero filling would let a single byte of 40 pass for a
    // 40-byte header.
    if (held_image.size() < 4)
        return std::nullopt;
    BitmapInfo info;
    info.header_size = read_u32(held_image, 0);
    info.complete = held_image.size() >= info.header_size;
    if (info.header_size == BITMAPINFOHEADER_SIZE) {
        info.width = static_cast<std::int32_t>(read_u32(held_image, 4));
        // The cast to 32 signed bits comes before the widening to 64, so 0xFFFFFFFE becomes -2
        // (top-down, two rows) and not 4294967294.
        info.height = static_cast<std::int32_t>(read_u32(held_image, 8));
        info.bit_count = static_cast<std::uint16_t>(read_u16(held_image, 14));
        info.compression = read_u32(held_image, 16);
        info.colours_used = read_u32(held_image, 32);
        return info;
    }
    if (info.header_size == BITMAPCOREHEADER_SIZE) {
        // The older header's dimensions are unsigned 16-bit; it has no
        // top-down form, no compression and no colour count.
        info.width = read_u16(held_image, 4);
        info.height = read_u16(held_image, 6);
        info.bit_count = static_cast<std::uint16_t>(read_u16(held_image, 10));
        return info;
    }
    return std::nullopt;
}

std::uint64_t colour_table_size(BitmapInfo const& info)
{
    // A bit count of 0 (an embedded JPEG or PNG) has no colour table.
    bool const indexed = info.bit_count >= 1 && info.bit_count <= 8;
    std::uint64_t const full_palette = indexed ? std::uint64_t { 1 } << info.bit_count : 0;
    if (info.header_size == BITMAPCOREHEADER_SIZE)
        return full_palette * 3;
    // A stated count applies above 8 bits too: a 24-bit bitmap with 16 colours has 64 bytes of
    // table before its pixels.
    std::uint64_t const entries = info.colours_used != 0 ? info.colours_used : full_palette;
    std::uint64_t const masks = info.compression == BI_BITFIELDS ? 12 : 0;
    return entries * 4 + masks;
}

std::uint64_t pixel_data_offset(BitmapInfo const& info)
{
    // An 8-bit bitmap with no stated count gives 40 + 256 * 4 = 1064. The sum is not compared with
    // the image's length.
    return std::uint64_t { info.header_size } + colour_table_size(info);
}

std::string info_header_words(std::uint32_t header_size)
{
    std::string words = "an info header of " + std::to_string(header_size) + (header_size == 1 ? " byte" : " bytes");
    // Sizes 52 and 56 also lie in the default's 16 to 64 range, so their own cases must stay.
    switch (header_size) {
    case BITMAPCOREHEADER_SIZE:
        return words + " (the older format's)";
    case 52:
    case 56:
        return words + " (a 40-byte header with colour masks)";
    case 108:
        return words + " (the version 4 header)";
    case 124:
        return words + " (the version 5 header)";
    default:
        // OS/2 2.x writes 16 to 64 bytes of its own header.
        if (header_size >= 16 && header_size <= 64 && header_size != BITMAPINFOHEADER_SIZE)
            return words + " (the OS/2 2.x header)";
        return words;
    }
}

}
