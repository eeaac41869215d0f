// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/PaletteCycle.h"

#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>

namespace logo {

namespace {

// Drops the file header, because the decoder takes a bitmap from its info header on. The file must
// be at least file_header_size bytes long, which from_file checks before its first call.
std::span<std::uint8_t const> held_image(std::vector<std::uint8_t> const& file)
{
    return std::span<std::uint8_t const>(file).subspan(file_header_size);
}

std::optional<vcl::PixelImage> decode_file(std::vector<std::uint8_t> const& file)
{
    // The pixel offset at byte 10 counts from the start of the whole file, so it is read from the
    // file and not from the shortened span.
    return vcl::decode_bitmap(held_image(file), win32::read_le32(file, 10));
}

}

Palette cycle_palette(Palette const& palette, std::uint32_t first, std::uint64_t steps)
{
    // Returning here also keeps the length below from being zero or wrapping round, which the
    // modulo could not take.
    if (first == 0 || first >= palette.size())
        return palette;
    std::size_t const length = palette.size() - first;
    Palette cycled = palette;
    // With 256 entries, a first of 236 and 21 steps, the length is 20 and the shift 1: entry 236
    // takes 237's colour and entry 255 takes 236's.
    std::size_t const shift = static_cast<std::size_t>(steps % length);
    for (std::size_t i = 0; i < length; ++i)
        cycled[first + i] = palette[first + (i + shift) % length];
    return cycled;
}

std::optional<CyclingLogo> CyclingLogo::from_file(std::vector<std::uint8_t> file)
{
    // The size is tested first, so a short file is refused before its signature bytes are read.
    if (file.size() < file_header_size + 4 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    // The pixels are thrown away; what counts is that the file decodes, since frame dereferences
    // the decoder's answer without testing it.
    if (!decode_file(file))
        return std::nullopt;

    CyclingLogo logo;
    auto const info = vcl::read_bitmap_info(held_image(file));
    // Only the Windows header has the field; the decoder has checked that
    // its colour table lies inside the file.
    if (info && info->header_size == vcl::BITMAPINFOHEADER_SIZE && info->bit_count == 8
        && info->compression != vcl::BI_BITFIELDS) {
        std::uint32_t const first = win32::read_le32(file, cycle_field_offset);
        std::uint64_t table_entries = std::min<std::uint64_t>(vcl::colour_table_size(*info) / 4, palette_entries);
        // As the decoder reads it: pixel data that starts early cuts the
        // table short, and those bytes are pixels, which must not cycle.
        std::uint64_t const table_start = file_header_size + info->header_size;
        std::uint64_t const pixels = win32::read_le32(file, 10);
        // With the table at 54 and pixels at 1014, 960 bytes leave 240 entries, so a first of 236
        // cycles four.
        if (pixels >= table_start && pixels < file.size())
            table_entries = std::min(table_entries, (pixels - table_start) / 4);
        // Otherwise the members stay zero, and animates() is false.
        if (first != 0 && first < table_entries) {
            logo.m_first = first;
            logo.m_cycle_entries = static_cast<std::uint32_t>(table_entries - first);
            logo.m_table_offset = file_header_size + info->header_size;
        }
    }
    logo.m_file = std::move(file);
    return logo;
}

vcl::PixelImage CyclingLogo::frame(std::uint64_t steps) const
{
    // animates() is asked first, so the modulo never divides by zero.
    if (!animates() || steps % m_cycle_entries == 0)
        return *decode_file(m_file);
    std::vector<std::uint8_t> cycled = m_file;
    std::size_t const shift = static_cast<std::size_t>(steps % m_cycle_entries);
    for (std::size_t i = 0; i < m_cycle_entries; ++i) {
        std::size_t const to = m_table_offset + 4 * (m_first + i);
        // Colours come from m_file and not from the copy, whose earlier entries are already
        // overwritten.
        std::size_t const from = m_table_offset + 4 * (m_first + (i + shift) % m_cycle_entries);
        std::copy_n(m_file.begin() + static_cast<std::ptrdiff_t>(from), 4, cycled.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return *decode_file(cycled);
}

}
