// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/LogoCheck.h"

#include "logo/LogoFormat.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>

namespace logo {

namespace {

using Bytes = std::span<std::uint8_t const>;

// A bitmap file as its file header, the first 14 bytes, and the rest, which
// the picture object holds apart.
struct FileBytes {
    Bytes header;
    // Starts at the info header, so byte 18 of the file is rest[4] when the header has its 14
    // bytes.
    Bytes rest;
    // The whole file's length, which may be more than the bytes given.
    std::uint64_t whole_size;
    // The length to compare against what the headers promise; it says nothing about which bytes
    // can be indexed.
    std::uint64_t size() const { return whole_size; }
    // The bound for operator[], which makes no check of its own: test this before reading a field.
    std::size_t given() const { return header.size() + rest.size(); }
    std::uint8_t operator[](std::size_t at) const { return at < header.size() ? header[at] : rest[at - header.size()]; }
};

// Declared ahead because the public functions below call it, while its body stands in the second
// unnamed namespace further down.
CheckResult check_file(FileBytes const& file);

// A field that may lie across the header's end, gathered first.
std::uint32_t read_u16(FileBytes const& bytes, std::size_t at)
{
    std::uint8_t const field[] = { bytes[at], bytes[at + 1] };
    return win32::read_le16(field, 0);
}

// All four bytes, up to at + 3, must lie within given().
std::uint32_t read_u32(FileBytes const& bytes, std::size_t at)
{
    std::uint8_t const field[] = { bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3] };
    return win32::read_le32(field, 0);
}

// Words that check_file puts before ", not uncompressed". Only non-zero values reach it, and one
// without a name is shown as its number.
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
    // A file under 14 bytes becomes a short header and an empty rest, so neither span reaches past
    // the end.
    std::size_t const header = std::min(file.size(), file_header_size);
    return check_logo(file.first(header), file.subspan(header));
}

CheckResult check_logo(Bytes file_header, Bytes rest)
{
    // With a short header, the bytes of `rest` would be indexed at the wrong file offsets. They
    // are dropped, and the file counts as ending inside its header.
    Bytes const kept_rest = file_header.size() < file_header_size ? Bytes {} : rest;
    return check_file({ file_header, kept_rest, file_header.size() + kept_rest.size() });
}

std::size_t check_head_size()
{
    // 14 + 40 + 1024 + 128000 = 129078 bytes, so a logo of the right shape lies wholly within the
    // head. Bytes beyond it matter only through the file's length.
    return logo_file_size;
}

bool check_needs_whole_file(Bytes head)
{
    // Byte 54 is where a 40-byte info header ends; a shorter head cannot hold all the fields and
    // is judged as it is.
    if (head.size() < colour_table_offset || head[0] != 'B' || head[1] != 'M')
        return false;
    std::uint32_t const compression = win32::read_le32(head, 30);
    return compression == 1 || compression == 2;
}

CheckResult check_logo_head(Bytes head, std::uint64_t file_size)
{
    std::size_t const header = std::min(head.size(), file_header_size);
    Bytes const rest = head.subspan(header);
    // The larger of the two lengths is taken, so size() is never below given(), even when
    // `file_size` is smaller than the head.
    return check_file({ head.first(header), header < file_header_size ? Bytes {} : rest,
        std::max<std::uint64_t>(file_size, head.size()) });
}

namespace {

// Returns early only while the fields cannot be read. After that it collects problems instead of
// stopping, so one result can name several. Later steps look at the problems found so far, so the
// order of the checks matters.
CheckResult check_file(FileBytes const& file)
{
    CheckResult result;
    auto problem = [&](Fault fault, std::string message) { result.problems.push_back({ fault, std::move(message) }); };

    if (file.given() < 2 || file[0] != 'B' || file[1] != 'M') {
        problem(Fault::NotBitmap, "not a Windows bitmap file (it does not start with \"BM\")");
        result.fields_unread = true;
        return result;
    }
    // 18 bytes are the file header and the info header's own size field, which decides how the
    // rest is laid out.
    if (file.given() < file_header_size + 4) {
        problem(Fault::Truncated, "the file stops after " + counted(file.size(), "byte") + ", inside its headers");
        result.fields_unread = true;
        return result;
    }
    std::uint32_t const header_size = read_u32(file, file_header_size);
    bool const core = header_size == core_header_size;
    // A size under 40, other than 12, has no layout read here. A larger one is read through its
    // first 40 bytes and reported as a header problem further on.
    if (!core && header_size < info_header_size) {
        problem(Fault::NotBitmap, "not a Windows bitmap file (" + vcl::info_header_words(header_size) + ")");
        result.fields_unread = true;
        return result;
    }
    // 26 bytes for the 12-byte header, 54 for the others. Past this check, each fixed field read
    // below is in bounds.
    std::size_t const fields_end = file_header_size + (core ? core_header_size : info_header_size);
    if (file.given() < fields_end) {
        problem(Fault::Truncated, "the info header is cut short");
        result.fields_unread = true;
        return result;
    }

    // 64 bits wide, so that the lowest 32-bit height, -2147483648, can be negated without
    // overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t important = 0;
    // The short header has no compression, colour count or cycle field, so those keep their zeros.
    if (core) {
        width = read_u16(file, 18);
        height = read_u16(file, 20);
        planes = read_u16(file, 22);
        bit_count = read_u16(file, 24);
        problem(Fault::Header, "the 12-byte info header of the older format, not the 40-byte one");
    } else {
        // Width and height are signed here; a negative height means the top row comes first.
        width = static_cast<std::int32_t>(read_u32(file, 18));
        height = static_cast<std::int32_t>(read_u32(file, 22));
        planes = read_u16(file, 26);
        bit_count = read_u16(file, 28);
        compression = read_u32(file, 30);
        colours_used = read_u32(file, 46);
        important = read_u32(file, cycle_field_offset);
        if (header_size != info_header_size)
            problem(Fault::Header, vcl::info_header_words(header_size) + ", not 40");
    }
    result.width = width;
    // Holds the number of rows without the sign; the row order is reported apart.
    result.height = height < 0 ? -height : height;
    result.bit_count = static_cast<int>(bit_count);

    if (width != logo_width || *result.height != logo_height)
        problem(Fault::Size,
            std::to_string(width) + " x " + std::to_string(*result.height) + " pixels, not 320 x 400");
    if (height < 0)
        problem(Fault::Header, "rows stored top row first (a negative height)");
    if (planes != 1)
        problem(Fault::Header, counted(planes, "plane") + ", not 1");
    // A JPEG or PNG picture held in a bitmap has no depth of its own: its
    // compression says what it is.
    bool const holds_picture = bit_count == 0 && (compression == 4 || compression == 5);
    if (bit_count != logo_bit_count && !holds_picture)
        problem(Fault::Depth, counted(bit_count, "bit") + " a pixel, not 8");
    if (compression != 0)
        problem(Fault::Compression, compression_name(compression) + ", not uncompressed");

    // Stays 0 unless the file is 8-bit and uncompressed, which turns off both the pixel offset
    // check and cycle_first below.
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
        // A field of 300 (0x12C) has first byte 44, so the warning says entries 44 to 255 cycle;
        // 512 has first byte 0 and gives "too".
        std::uint32_t const first_byte = important & 0xFF;
        result.warnings.push_back("the important-colours field holds " + std::to_string(important)
            + ", past the last palette entry: read whole it means no cycling, read as its first byte "
            + (first_byte == 0 ? std::string("too") : "palette entries " + std::to_string(first_byte) + " to 255 cycle")
            + "; which one the boot screen reads is not known");
    }

    // The older header's colours have three bytes, without the fourth padding byte. A good logo
    // gives 14 + 40 + 4 * 256 = 1078 as the expected offset.
    std::uint64_t const entry_size = core ? 3 : 4;
    std::uint64_t const expected_offset = file_header_size + header_size + entry_size * table_entries;
    std::uint32_t const offset = read_u32(file, 10);
    if (table_entries != 0 && offset != expected_offset)
        problem(Fault::Header,
            "the pixel data starts at byte " + std::to_string(offset) + ", not " + std::to_string(expected_offset)
                + " right after the colour table");

    // Taken before any length check. When true, size, depth and offset are all as expected, so the
    // full length is exactly logo_file_size: a file of 129000 bytes is 78 short. It also keeps the
    // general check below from reporting the same shortage twice.
    bool const logo_shape = result.problems.empty();
    if (logo_shape && file.size() < logo_file_size)
        problem(Fault::Truncated,
            "the pixel data stops " + counted(logo_file_size - file.size(), "byte") + " short");

    // Any other uncompressed bitmap whose rows run past the end is cut
    // short too, whatever else is wrong with it.
    std::int64_t const rows = *result.height;
    bool const plain = compression == 0 || compression == 3;
    if (!logo_shape && plain && width > 0 && width <= vcl::max_bitmap_side && rows > 0 && rows <= vcl::max_bitmap_side
        && bit_count > 0 && bit_count <= 32) {
        // Rows are padded to whole four-byte units: 321 pixels of 8 bits take 324 bytes. The
        // limits tested above keep the sides positive, so the casts are sound.
        std::uint64_t const stride = (static_cast<std::uint64_t>(width) * bit_count + 31) / 32 * 4;
        std::uint64_t const after_table = file_header_size + header_size
            + (core ? 3 : 4) * std::uint64_t { bit_count <= 8 ? (core || colours_used == 0 ? 1u << bit_count : colours_used) : 0u }
            + (compression == 3 ? 12 : 0);
        // An offset that points into the headers or past the end is not used; the pixels are then
        // taken to follow the table. A 640 x 480 bitmap of 24 bits with offset 0 starts at 54 and
        // must reach byte 921654.
        std::uint64_t const start = offset >= file_header_size + header_size && offset < file.size() ? offset : after_table;
        std::uint64_t const end = start + stride * static_cast<std::uint64_t>(rows);
        if (end > file.size())
            problem(Fault::Truncated, "the pixel data stops " + counted(end - file.size(), "byte") + " short");
    }

    // The decoder runs only when nothing else is wrong. `offset` still counts from the file's
    // start, although `file.rest` begins at the info header.
    if (result.problems.empty() && !vcl::decode_bitmap(file.rest, offset))
        problem(Fault::Pixels, "the pixel data cannot be drawn");
    // A run-length stream that the decoder would draw only in part is
    // named for its fault.
    if ((compression == 1 || compression == 2) && file.given() == file.size())
        if (auto const damage = vcl::run_length_damage(file.rest, offset))
            problem(Fault::Pixels, "the run-length pixel data is damaged: " + *damage);

    // With 256 colours, 236 is kept as the first cycling entry, while 0 and 256 leave cycle_first
    // empty.
    if (!core && bit_count == logo_bit_count && important != 0 && important < table_entries)
        result.cycle_first = important;
    return result;
}

}

CheckResult unreadable(std::string const& reason)
{
    CheckResult result;
    // Tells the caller that the empty cycle_first does not mean that nothing moves.
    result.fields_unread = true;
    result.problems.push_back({ Fault::Unreadable, reason });
    return result;
}

char const* fault_name(Fault fault)
{
    // Scripts read these words, so keep them stable. A new Fault needs its own case, or it comes
    // out as "unknown".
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
