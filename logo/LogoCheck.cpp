// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/LogoCheck.h"

#include "logo/LogoFormat.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>

namespace logo {

namespace {

using Bytes = std::span<std::uint8_t const>;

// A bitmap file as its file header, the first 14 bytes, and the rest, which
// the picture object holds apart.
struct FileBytes {
    Bytes header;
    Bytes rest;
    std::size_t size() const { return header.size() + rest.size(); }
    std::uint8_t operator[](std::size_t at) const { return at < header.size() ? header[at] : rest[at - header.size()]; }
};

// A field that may lie across the header's end, gathered first.
std::uint32_t read_u16(FileBytes const& bytes, std::size_t at)
{
    std::uint8_t const field[] = { bytes[at], bytes[at + 1] };
    return win32::read_le16(field, 0);
}

std::uint32_t read_u32(FileBytes const& bytes, std::size_t at)
{
    std::uint8_t const field[] = { bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3] };
    return win32::read_le32(field, 0);
}

std::string compression_name(std::uint32_t compression)
{
    switch (compression) {
    case 1:
        return "RLE8 compression";
    case 2:
        return "RLE4 compression";
    case 3:
        return "bit-field colours";
    case 4:
        return "JPEG compression";
    case 5:
        return "PNG compression";
    default:
        return "compression " + std::to_string(compression);
    }
}

constexpr std::size_t core_header_size = 12;

// "1 byte", "2 bytes".
std::string counted(std::uint64_t count, char const* thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}

CheckResult check_logo(Bytes file)
{
    std::size_t const header = std::min(file.size(), file_header_size);
    return check_logo(file.first(header), file.subspan(header));
}

CheckResult check_logo(Bytes file_header, Bytes rest)
{
    FileBytes const file { file_header, file_header.size() < file_header_size ? Bytes {} : rest };
    CheckResult result;
    auto problem = [&](Fault fault, std::string message) { result.problems.push_back({ fault, std::move(message) }); };

    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        problem(Fault::NotBitmap, "not a Windows bitmap file (it does not start with \"BM\")");
        return result;
    }
    if (file.size() < file_header_size + 4) {
        problem(Fault::Truncated, "the file stops after " + counted(file.size(), "byte") + ", inside its headers");
        return result;
    }
    std::uint32_t const header_size = read_u32(file, file_header_size);
    bool const core = header_size == core_header_size;
    if (!core && header_size < info_header_size) {
        problem(Fault::NotBitmap, "not a Windows bitmap file (an info header of " + counted(header_size, "byte") + ")");
        return result;
    }
    std::size_t const fields_end = file_header_size + (core ? core_header_size : info_header_size);
    if (file.size() < fields_end) {
        problem(Fault::Truncated, "the info header is cut short");
        return result;
    }

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t important = 0;
    if (core) {
        width = read_u16(file, 18);
        height = read_u16(file, 20);
        planes = read_u16(file, 22);
        bit_count = read_u16(file, 24);
        problem(Fault::Header, "the 12-byte info header of the older format, not the 40-byte one");
    } else {
        width = static_cast<std::int32_t>(read_u32(file, 18));
        height = static_cast<std::int32_t>(read_u32(file, 22));
        planes = read_u16(file, 26);
        bit_count = read_u16(file, 28);
        compression = read_u32(file, 30);
        colours_used = read_u32(file, 46);
        important = read_u32(file, cycle_field_offset);
        if (header_size != info_header_size)
            problem(Fault::Header, "an info header of " + counted(header_size, "byte") + ", not 40");
    }
    result.width = width;
    result.height = height < 0 ? -height : height;
    result.bit_count = static_cast<int>(bit_count);

    if (width != logo_width || *result.height != logo_height)
        problem(Fault::Size,
            std::to_string(width) + " x " + std::to_string(*result.height) + " pixels, not 320 x 400");
    if (height < 0)
        problem(Fault::Header, "rows stored top row first (a negative height)");
    if (planes != 1)
        problem(Fault::Header, counted(planes, "plane") + ", not 1");
    if (bit_count != logo_bit_count)
        problem(Fault::Depth, counted(bit_count, "bit") + " a pixel, not 8");
    if (compression != 0)
        problem(Fault::Compression, compression_name(compression) + ", not uncompressed");

    std::uint64_t table_entries = 0;
    if (bit_count == logo_bit_count && compression == 0) {
        table_entries = colours_used == 0 ? palette_entries : colours_used;
        if (table_entries != palette_entries)
            problem(Fault::ColourTable, counted(colours_used, "colour") + " in the table, not 256");
    }
    // The boot screen may read the whole field or only its first byte. 256,
    // which ImageMagick writes in every 8-bit bitmap, means no cycling
    // either way: the byte is 0 and the word is past the last entry. For
    // any other value past the last entry, the two readings differ.
    if (!core && important > palette_entries) {
        result.cycle_unknown = true;
        std::uint32_t const first_byte = important & 0xFF;
        result.warnings.push_back("the important-colours field holds " + std::to_string(important)
            + ", past the last palette entry: read whole it means no cycling, read as its first byte "
            + (first_byte == 0 ? std::string("too") : "palette entries " + std::to_string(first_byte) + " to 255 cycle")
            + "; which one the boot screen reads is not known");
    }

    std::uint64_t const entry_size = core ? 3 : 4;
    std::uint64_t const expected_offset = file_header_size + header_size + entry_size * table_entries;
    std::uint32_t const offset = read_u32(file, 10);
    if (table_entries != 0 && offset != expected_offset)
        problem(Fault::Header,
            "the pixel data starts at byte " + std::to_string(offset) + ", not " + std::to_string(expected_offset)
                + " right after the colour table");

    bool const logo_shape = result.problems.empty();
    if (logo_shape && file.size() < logo_file_size)
        problem(Fault::Truncated,
            "the pixel data stops " + counted(logo_file_size - file.size(), "byte") + " short");

    if (result.problems.empty() && !vcl::decode_bitmap(file.rest, offset))
        problem(Fault::Pixels, "the pixel data cannot be drawn");

    if (!core && bit_count == logo_bit_count && important != 0 && important < table_entries)
        result.cycle_first = important;
    return result;
}

CheckResult unreadable(std::string const& reason)
{
    CheckResult result;
    result.problems.push_back({ Fault::Unreadable, reason });
    return result;
}

char const* fault_name(Fault fault)
{
    switch (fault) {
    case Fault::Unreadable:
        return "unreadable";
    case Fault::NotBitmap:
        return "not-bitmap";
    case Fault::Header:
        return "header";
    case Fault::Size:
        return "size";
    case Fault::Depth:
        return "depth";
    case Fault::Compression:
        return "compression";
    case Fault::ColourTable:
        return "palette";
    case Fault::Truncated:
        return "truncated";
    case Fault::Pixels:
        return "pixels";
    }
    return "unknown";
}

}
