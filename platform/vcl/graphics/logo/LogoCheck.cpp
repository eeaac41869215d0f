// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/logo/LogoCheck.h"

#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/logo/LogoFormat.h"

#include <cstdio>

namespace logo {

namespace {

using Bytes = std::span<std::uint8_t const>;

// Judges the bytes of one file against the single bitmap form a logo may take: 320 x 400, 8 bits a
// pixel, uncompressed, 256 colours. check_logo returns at once while the headers cannot be read,
// then gathers faults side by side, so one run can name several. Its last two tests, on length and
// on drawing, run only when no earlier one found a fault. The report functions turn the results,
// paired with file names, into text or JSON. The little-endian readers check no bounds; check_logo
// compares the file's size with what it is about to read first.
std::uint32_t read_u16(Bytes bytes, std::size_t at)
{
    return std::uint32_t { bytes[at] } | std::uint32_t { bytes[at + 1] } << 8;
}

std::uint32_t read_u32(Bytes bytes, std::size_t at)
{
    return read_u16(bytes, at) | read_u16(bytes, at + 2) << 16;
}

std::string compression_name(std::uint32_t compression)
{
    // Each phrase is a noun, since the caller appends ", not uncompressed". The caller leaves out
    // 0, and a value without a name keeps its number, as in "compression 7".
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

}

CheckResult check_logo(Bytes file)
{
    // Width, height and bit count stay unset on the early returns below, and the JSON report then
    // writes null for them.
    CheckResult result;
    auto problem = [&](Fault fault, std::string message) { result.problems.push_back({ fault, std::move(message) }); };

    // The size test comes first, so the two signature bytes are read only when they exist.
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        problem(Fault::NotBitmap, "not a Windows bitmap file (it does not start with \"BM\")");
        return result;
    }
    // The four extra bytes are the info header's own length, which has to be read before anything
    // else in that header can be placed.
    if (file.size() < file_header_size + 4) {
        problem(Fault::NotBitmap, "not a Windows bitmap file (too short for its headers)");
        return result;
    }
    std::uint32_t const header_size = read_u32(file, file_header_size);
    bool const core = header_size == core_header_size;
    // The 12-byte header is let through although it is shorter than the full one. Longer headers
    // pass too, and are reported further down once their fields are read.
    if (!core && header_size < info_header_size) {
        problem(Fault::NotBitmap, "not a Windows bitmap file (an info header of " + std::to_string(header_size) + " bytes)");
        return result;
    }
    // Only the fields read below must be present, so a longer header counts here with its standard
    // part alone.
    std::size_t const fields_end = file_header_size + (core ? core_header_size : info_header_size);
    if (file.size() < fields_end) {
        problem(Fault::Truncated, "the info header is cut short");
        return result;
    }

    // 64 bits leave room to negate the lowest 32-bit height: -2147483648 becomes 2147483648
    // without overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t important = 0;
    if (core) {
        // The older header has unsigned 16-bit sizes, so a height from it is never negative. The
        // offsets here count from the start of the file.
        width = read_u16(file, 18);
        height = read_u16(file, 20);
        planes = read_u16(file, 22);
        bit_count = read_u16(file, 24);
        problem(Fault::Header, "the 12-byte info header of the older format, not the 40-byte one");
    } else {
        // The cast brings the sign back: 0xFFFFFE70 reads as -400, which means 400 rows stored
        // from the top.
        width = static_cast<std::int32_t>(read_u32(file, 18));
        height = static_cast<std::int32_t>(read_u32(file, 22));
        planes = read_u16(file, 26);
        bit_count = read_u16(file, 28);
        compression = read_u32(file, 30);
        colours_used = read_u32(file, 46);
        important = read_u32(file, cycle_field_offset);
        if (header_size != info_header_size)
            problem(Fault::Header, "an info header of " + std::to_string(header_size) + " bytes, not 40");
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
        problem(Fault::Header, std::to_string(planes) + " planes, not 1");
    if (bit_count != logo_bit_count)
        problem(Fault::Depth, std::to_string(bit_count) + " bits a pixel, not 8");
    if (compression != 0)
        problem(Fault::Compression, compression_name(compression) + ", not uncompressed");

    std::uint64_t table_entries = 0;
    // With another depth or a compressed bitmap the entry count stays 0, which also switches off
    // the offset test and the cycling below. A stored count of 0 stands for the full 256.
    if (bit_count == logo_bit_count && compression == 0) {
        table_entries = colours_used == 0 ? palette_entries : colours_used;
        if (table_entries != palette_entries)
            problem(Fault::ColourTable, std::to_string(colours_used) + " colours in the table, not 256");
    }
    if (important > palette_entries - 1)
        problem(Fault::Header, "the important-colours field holds " + std::to_string(important)
                + ", past the last palette entry");

    // Table entries take 3 bytes after the older header and 4 after the other. For a proper logo
    // the pixels start at 14 + 40 + 4 * 256 = 1078.
    std::uint64_t const entry_size = core ? 3 : 4;
    std::uint64_t const expected_offset = file_header_size + header_size + entry_size * table_entries;
    std::uint32_t const offset = read_u32(file, 10);
    if (table_entries != 0 && offset != expected_offset)
        problem(Fault::Header,
            "the pixel data starts at byte " + std::to_string(offset) + ", not " + std::to_string(expected_offset)
                + " right after the colour table");

    // The length is compared only when the form is right, because logo_file_size holds for that
    // form alone. The flag is taken before a Truncated problem can be added.
    bool const logo_shape = result.problems.empty();
    if (logo_shape && file.size() < logo_file_size)
        problem(Fault::Truncated,
            "the pixel data stops " + std::to_string(logo_file_size - file.size()) + " bytes short");

    // The costly trial decode comes last, and only for a file with no problem so far. It gets the
    // bytes after the file header.
    if (result.problems.empty() && !vcl::decode_bitmap(file.subspan(file_header_size), offset))
        problem(Fault::Pixels, "the pixel data cannot be drawn");

    // The important-colours field doubles as the first cycling entry: 236 means that 236 to 255
    // cycle, and 0 means no cycling. It is set even when problems were found, so a faulty file
    // still shows its animation.
    if (!core && bit_count == logo_bit_count && important != 0 && important < table_entries)
        result.cycle_first = important;
    return result;
}

// Wraps a failure to read the file as a result, so it can go through the same reports as checked
// files.
CheckResult unreadable(std::string const& reason)
{
    CheckResult result;
    result.problems.push_back({ Fault::Unreadable, reason });
    return result;
}

// These names go into the JSON report unescaped, so they must hold no quotes, backslashes or
// control characters.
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

namespace {

std::string animation_text(CheckResult const& result)
{
    if (!result.cycle_first)
        return "no palette animation";
    return "palette entries " + std::to_string(*result.cycle_first) + " to 255 cycle";
}

// A JSON string. Bytes from 0x80 up pass through: file names on this
// system are UTF-8 as a rule.
std::string json_string(std::string const& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test for
        // control characters, so the comparison is made unsigned.
        auto const byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template<typename T>
std::string json_number(std::optional<T> const& value)
{
    return value ? std::to_string(*value) : "null";
}

}

std::string report_text(std::vector<CheckedFile> const& files)
{
    std::string out;
    for (CheckedFile const& file : files) {
        out += file.name + ": " + (file.result.good() ? "good logo; " : "not a logo; ") + animation_text(file.result)
            + "\n";
        for (Problem const& problem : file.result.problems)
            out += std::string("  ") + fault_name(problem.fault) + ": " + problem.message + "\n";
    }
    return out;
}

std::string report_json(std::vector<CheckedFile> const& files)
{
    std::string out = "[";
    for (std::size_t i = 0; i < files.size(); ++i) {
        CheckResult const& result = files[i].result;
        // The separator goes in front of each entry but the first, so no comma trails the last
        // one, which JSON forbids.
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"file\": " + json_string(files[i].name);
        out += std::string(", \"good\": ") + (result.good() ? "true" : "false");
        out += ", \"width\": " + json_number(result.width);
        out += ", \"height\": " + json_number(result.height);
        out += ", \"bit_count\": " + json_number(result.bit_count);
        out += ", \"cycle\": ";
        out += result.cycle_first ? "{\"first\": " + std::to_string(*result.cycle_first) + ", \"last\": 255}" : "null";
        out += ", \"problems\": [";
        for (std::size_t j = 0; j < result.problems.size(); ++j) {
            out += j == 0 ? "" : ", ";
            out += std::string("{\"fault\": \"") + fault_name(result.problems[j].fault)
                + "\", \"message\": " + json_string(result.problems[j].message) + "}";
        }
        out += "]}";
    }
    // An empty list gives "[]" on one line; otherwise the closing bracket stands on its own line.
    return out + (files.empty() ? "]\n" : "\n]\n");
}

}
