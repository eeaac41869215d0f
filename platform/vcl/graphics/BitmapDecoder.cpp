// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/BitmapDecoder.h"

#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/vcl/graphics/Stretch.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

namespace {

using Bytes = std::span<std::uint8_t const>;
using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba opaque_black { 0, 0, 0, 255 };

// The pixels being filled, addressed in file order: row 0 is the first row
// stored, which is the bottom row unless the bitmap is top-down.
class Canvas {
public:
    Canvas(std::int64_t width, std::int64_t height, bool top_down)
        : m_top_down(top_down)
    {
        m_image.width = static_cast<int>(width);
        m_image.height = static_cast<int>(height);
        m_image.rgba.assign(static_cast<std::size_t>(width * height * 4), 0);
    }

    std::int64_t width() const { return m_image.width; }
    std::int64_t height() const { return m_image.height; }

    // Pixels outside the bitmap are dropped, which is how an RLE run that
    // overshoots its row is clipped.
    void set(std::int64_t x, std::int64_t stored_row, Rgba const& colour)
    {
        if (x < 0 || x >= width() || stored_row < 0 || stored_row >= height())
            return;
        std::int64_t const top_row = m_top_down ? stored_row : height() - 1 - stored_row;
        std::size_t const at = static_cast<std::size_t>((top_row * width() + x) * 4);
        for (std::size_t i = 0; i < 4; ++i)
            m_image.rgba[at + i] = colour[i];
    }

    PixelImage take() { return std::move(m_image); }

private:
    bool m_top_down;
    PixelImage m_image;
};

// Palette entries are stored blue, green, red, then a reserved byte in the
// Windows format and nothing in the older one. An index past the table's
// end draws black.
class Palette {
public:
    Palette(Bytes table, std::size_t entry_size, std::uint64_t entries)
    {
        m_colours.fill(opaque_black);
        std::uint64_t const usable = entries < 256 ? entries : 256;
        for (std::uint64_t i = 0; i < usable; ++i) {
            std::size_t const at = static_cast<std::size_t>(i) * entry_size;
            m_colours[static_cast<std::size_t>(i)] = { table[at + 2], table[at + 1], table[at], 255 };
        }
    }

    // Every index a pixel of 8 bits or fewer can hold has an entry.
    Rgba const& operator[](unsigned index) const { return m_colours[index & 0xFFu]; }

private:
    std::array<Rgba, 256> m_colours;
};

// One colour channel of a 16- or 32-bit pixel, given by its mask.
class Channel {
public:
    static std::optional<Channel> from_mask(std::uint32_t mask)
    {
        Channel channel;
        if (mask == 0)
            return channel;
        channel.m_shift = std::countr_zero(mask);
        std::uint64_t const field = std::uint64_t { mask } >> channel.m_shift;
        if ((field & (field + 1)) != 0)
            return std::nullopt; // not contiguous
        channel.m_mask = mask;
        channel.m_bits = std::popcount(mask);
        return channel;
    }

    // The channel's value widened or narrowed to 8 bits, so that its
    // largest value is 255.
    std::uint8_t value(std::uint32_t pixel) const
    {
        if (m_bits == 0)
            return 0;
        std::uint32_t const field = (pixel & m_mask) >> m_shift;
        if (m_bits >= 8)
            return static_cast<std::uint8_t>(field >> (m_bits - 8));
        std::uint32_t const largest = (1u << m_bits) - 1;
        return static_cast<std::uint8_t>((field * 255 + largest / 2) / largest);
    }

private:
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    int m_bits = 0;
};

struct Masks {
    Channel red, green, blue;

    static std::optional<Masks> from(std::uint32_t red, std::uint32_t green, std::uint32_t blue, int bit_count)
    {
        if ((red & green) != 0 || (red & blue) != 0 || (green & blue) != 0)
            return std::nullopt;
        if (bit_count == 16 && ((red | green | blue) >> 16) != 0)
            return std::nullopt;
        auto r = Channel::from_mask(red);
        auto g = Channel::from_mask(green);
        auto b = Channel::from_mask(blue);
        if (!r || !g || !b)
            return std::nullopt;
        return Masks { *r, *g, *b };
    }

    Rgba colour(std::uint32_t pixel) const { return { red.value(pixel), green.value(pixel), blue.value(pixel), 255 }; }
};

// Where the pixel data starts in the held image: at the file header's
// offset when that lies inside the image and past the info header and its
// masks, and otherwise right after the colour table.
std::uint64_t pixels_start(BitmapInfo const& info, std::size_t held_size, std::optional<std::uint32_t> file_pixel_offset)
{
    std::uint64_t const masks = info.compression == BI_BITFIELDS ? 12 : 0;
    if (file_pixel_offset && *file_pixel_offset >= BITMAPFILEHEADER_SIZE) {
        std::uint64_t const offset = *file_pixel_offset - BITMAPFILEHEADER_SIZE;
        if (offset >= info.header_size + masks && offset < held_size)
            return offset;
    }
    return pixel_data_offset(info);
}

bool bit_count_fits(BitmapInfo const& info)
{
    int const bits = info.bit_count;
    if (info.header_size == BITMAPCOREHEADER_SIZE)
        return bits == 1 || bits == 4 || bits == 8 || bits == 24;
    switch (info.compression) {
    case BI_RGB:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8:
        return bits == 8;
    case BI_RLE4:
        return bits == 4;
    case BI_BITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

// One pixel of a stored row of an uncompressed bitmap.
Rgba pixel_at(std::uint8_t const* line, std::size_t x, int bits, Palette const& palette, Masks const& masks)
{
    switch (bits) {
    case 1:
        return palette[(line[x / 8] >> (7 - x % 8)) & 1u];
    case 4:
        return palette[(line[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu];
    case 8:
        return palette[line[x]];
    case 16:
        return masks.colour(win32::read_le16(std::span(line + 2 * x, 2), 0));
    case 24:
        return { line[3 * x + 2], line[3 * x + 1], line[3 * x], 255 };
    default: {
        return masks.colour(win32::read_le32(std::span(line + 4 * x, 4), 0));
    }
    }
}

// A whole stored row into `out`, four bytes a pixel. The common depths go
// byte by byte without asking the depth again for every pixel.
void decode_row(std::uint8_t const* line, std::size_t width, int bits, Palette const& palette, Masks const& masks,
    std::uint8_t* out)
{
    switch (bits) {
    case 8:
        for (std::size_t x = 0; x < width; ++x, out += 4)
            std::memcpy(out, palette[line[x]].data(), 4);
        return;
    case 24:
        for (std::size_t x = 0; x < width; ++x, out += 4, line += 3) {
            out[0] = line[2];
            out[1] = line[1];
            out[2] = line[0];
            out[3] = 255;
        }
        return;
    default:
        for (std::size_t x = 0; x < width; ++x, out += 4)
            std::memcpy(out, pixel_at(line, x, bits, palette, masks).data(), 4);
        return;
    }
}

// Where the next pair whose count is 0 (an escape) starts, pairs counted
// from `at`, or the end of the stream when none is left. The pairs between
// are runs, skipped here without a look at each when every one of their
// pixels falls past the end of the row: the counts are the even bytes of
// every 8 read at once, and a word of four counts holds a 0 exactly when
// subtracting 1 from each of its four 16-bit lanes borrows.
std::size_t next_escape(Bytes stream, std::size_t at)
{
    constexpr std::uint64_t counts = 0x00FF00FF00FF00FFu;
    constexpr std::uint64_t ones = 0x0001000100010001u;
    constexpr std::uint64_t borrows = 0x8000800080008000u;
    constexpr int step = 32;
    std::size_t const size = stream.size();
    while (size - at >= step) {
        std::uint64_t words[step / 8];
        std::memcpy(words, stream.data() + at, step);
        std::uint64_t found = 0;
        for (std::uint64_t word : words) {
            std::uint64_t const lanes = (std::endian::native == std::endian::little ? word : word >> 8) & counts;
            found |= (lanes - ones) & borrows;
        }
        if (found != 0)
            break;
        at += step;
    }
    while (size - at >= 2 && stream[at] != 0)
        at += 2;
    return at;
}

// RLE8 and RLE4: pairs of a count and a value, or a zero and an escape:
// 0 end of line, 1 end of bitmap, 2 a move right and up by the next two
// bytes, 3 and up that many pixels stored as they are, padded to an even
// number of bytes. A stream that stops short ends the bitmap there. Pixels
// past the end of a row are dropped, and so are the rows `sink` does not
// show, without a step for each: a stream of any length costs about one
// read of it.
//
// `sink` takes the pixels: shows(row) says whether a stored row is wanted
// at all, set(x, row, colour) takes one pixel of it, x inside the row.
template <class Sink>
void decode_run_length(Bytes stream, bool four_bit, Palette const& palette, std::int64_t width, std::int64_t height,
    Sink& sink)
{
    std::size_t at = 0;
    std::int64_t x = 0;
    std::int64_t row = 0;
    auto nibble_or_byte = [four_bit](std::uint8_t value, std::int64_t i) -> unsigned {
        if (!four_bit)
            return value;
        return i % 2 == 0 ? unsigned { value } >> 4 : value & 0xFu;
    };
    while (row < height && stream.size() - at >= 2) {
        // Until the next escape, every pixel falls past the row's end.
        if (x >= width) {
            at = next_escape(stream, at);
            if (stream.size() - at < 2)
                return;
        }
        std::uint8_t const count = stream[at];
        std::uint8_t const value = stream[at + 1];
        at += 2;
        if (count > 0) {
            if (sink.shows(row)) {
                std::int64_t const end = std::min<std::int64_t>(x + count, width);
                for (std::int64_t i = x; i < end; ++i)
                    sink.set(i, row, palette[nibble_or_byte(value, i - x)]);
            }
            x += count;
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (stream.size() - at < 2)
                return;
            x += stream[at];
            row += stream[at + 1];
            at += 2;
        } else {
            std::size_t const bytes = four_bit ? (std::size_t { value } + 1) / 2 : value;
            // The pixels are stored as they are; those past the row's end
            // are not looked at, and a stream that stops inside them ends
            // the bitmap below.
            std::int64_t const shown = sink.shows(row) ? std::min<std::int64_t>(value, width - x) : 0;
            for (std::int64_t i = 0; i < shown; ++i) {
                std::size_t const byte = at + static_cast<std::size_t>(four_bit ? i / 2 : i);
                if (byte >= stream.size())
                    return;
                sink.set(x + i, row, palette[nibble_or_byte(stream[byte], i)]);
            }
            x += value;
            at += bytes + bytes % 2;
            if (at > stream.size())
                return;
        }
    }
}

// The first fault of a run-length stream, walked as decode_run_length walks
// it but holding every step to the bitmap.
std::optional<std::string> first_run_length_fault(Bytes stream, bool four_bit, std::int64_t width, std::int64_t height)
{
    auto row_words = [](std::int64_t row) { return "row " + std::to_string(row + 1); };
    std::size_t at = 0;
    std::int64_t x = 0;
    std::int64_t row = 0;
    while (stream.size() - at >= 2) {
        std::uint8_t const count = stream[at];
        std::uint8_t const value = stream[at + 1];
        std::size_t const pair_at = at;
        at += 2;
        auto where = [&] { return " at byte " + std::to_string(pair_at) + " of the run-length data"; };
        if (count > 0 || value >= 3) {
            std::int64_t const pixels = count > 0 ? count : value;
            if (row >= height)
                return "pixels after the last row" + where();
            if (x + pixels > width)
                return "a run of " + std::to_string(pixels) + " pixels from column " + std::to_string(x + 1) + " of "
                    + row_words(row) + " goes past the row's end (" + std::to_string(width) + " pixels)" + where();
            x += pixels;
            if (count == 0) {
                std::size_t const bytes = four_bit ? (std::size_t { value } + 1) / 2 : value;
                std::size_t const padded = bytes + bytes % 2;
                if (stream.size() - at < padded)
                    return "the run-length data stops inside stored pixels, with no end-of-bitmap mark";
                at += padded;
            }
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return std::nullopt;
        } else {
            if (stream.size() - at < 2)
                return "the run-length data stops inside a move, with no end-of-bitmap mark";
            std::int64_t const right = stream[at];
            std::int64_t const up = stream[at + 1];
            at += 2;
            if (x + right > width || row + up >= height)
                return "a move of " + std::to_string(right) + " right and " + std::to_string(up) + " up from column "
                    + std::to_string(x + 1) + " of " + row_words(row) + " goes past the bitmap's edge" + where();
            x += right;
            row += up;
        }
    }
    return "the run-length data stops after " + std::to_string(row < height ? row : height) + " of its "
        + std::to_string(height) + " rows, with no end-of-bitmap mark";
}

// A run-length bitmap decoded row by row: one stored row is kept at a time
// and handed over, top row counted, when the stream moves past it; the
// rows the stream skips, and those after its end, are handed over as no
// run set them, fully transparent black, as a whole decode leaves them.
class StreamedRows {
public:
    StreamedRows(std::int64_t width, std::int64_t height, RowWanted const& wanted, RowTake const& take)
        : m_height(height)
        , m_wanted(wanted)
        , m_take(take)
        , m_line(static_cast<std::size_t>(width) * 4, 0)
    {
    }

    bool shows(std::int64_t stored_row) const { return stored_row < m_height && m_wanted(top_row(stored_row)); }

    void set(std::int64_t x, std::int64_t stored_row, Rgba const& colour)
    {
        hand_over_until(stored_row);
        std::copy(colour.begin(), colour.end(), m_line.begin() + static_cast<std::ptrdiff_t>(x * 4));
    }

    // Every row not yet handed over.
    void finish() { hand_over_until(m_height); }

private:
    int top_row(std::int64_t stored_row) const { return static_cast<int>(m_height - 1 - stored_row); }

    // Hands over the rows before `stored_row`.
    void hand_over_until(std::int64_t stored_row)
    {
        while (m_row < stored_row && m_row < m_height) {
            if (m_wanted(top_row(m_row)))
                m_take(top_row(m_row), m_line);
            std::fill(m_line.begin(), m_line.end(), 0);
            ++m_row;
        }
    }

    std::int64_t m_height;
    RowWanted const& m_wanted;
    RowTake const& m_take;
    std::vector<std::uint8_t> m_line;
    std::int64_t m_row = 0;
};

// A run-length bitmap decoded whole: every row is wanted.
struct WholeCanvas {
    Canvas& canvas;
    bool shows(std::int64_t) const { return true; }
    void set(std::int64_t x, std::int64_t row, Rgba const& colour) { canvas.set(x, row, colour); }
};

// A run-length bitmap decoded for a box: only the stored rows a box row
// shows are kept, one at a time in a row of the bitmap's width, and each
// is copied to its box rows when the stream moves past it. The stream only
// ever moves down and right, so a row once left is whole. What no run
// sets stays black, as the stretch of a whole decode gives it.
class BoxRows {
public:
    BoxRows(std::int64_t width, std::int64_t height, int box_width, int box_height, std::vector<std::uint8_t>& rgb)
        : m_height(height)
        , m_box_width(box_width)
        , m_box_height(box_height)
        , m_rgb(rgb)
        , m_line(static_cast<std::size_t>(width))
    {
        for (int x = 0; x < box_width; ++x)
            m_columns.push_back(static_cast<std::size_t>(stretched_source(x, box_width, width)));
    }

    bool shows(std::int64_t stored_row)
    {
        if (stored_row != m_asked) {
            m_asked = stored_row;
            m_asked_rows = box_rows_of(stored_row);
        }
        return m_asked_rows.first < m_asked_rows.second;
    }

    void set(std::int64_t x, std::int64_t stored_row, Rgba const& colour)
    {
        if (stored_row != m_row) {
            finish();
            m_row = stored_row;
            m_rows = box_rows_of(stored_row);
        }
        m_line[static_cast<std::size_t>(x)] = colour;
    }

    // Copies the row being filled to the box rows that show it.
    void finish()
    {
        if (m_row < 0)
            return;
        for (std::int64_t y = m_rows.first; y < m_rows.second; ++y) {
            std::uint8_t* out = m_rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_box_width) * 3;
            for (std::size_t column : m_columns) {
                Rgba const& colour = m_line[column];
                *out++ = colour[0];
                *out++ = colour[1];
                *out++ = colour[2];
            }
        }
        std::fill(m_line.begin(), m_line.end(), Rgba {});
        m_row = -1;
    }

private:
    // The box rows showing a stored row (run-length bitmaps are stored
    // bottom row first): those whose top edge falls on it.
    std::pair<std::int64_t, std::int64_t> box_rows_of(std::int64_t stored_row) const
    {
        std::int64_t const top_row = m_height - 1 - stored_row;
        if (top_row < 0 || top_row >= m_height)
            return { 0, 0 };
        return { (top_row * m_box_height + m_height - 1) / m_height,
            ((top_row + 1) * m_box_height + m_height - 1) / m_height };
    }

    std::int64_t m_height;
    int m_box_width;
    int m_box_height;
    std::vector<std::uint8_t>& m_rgb;
    std::vector<Rgba> m_line;
    std::vector<std::size_t> m_columns;
    std::int64_t m_row = -1;
    std::pair<std::int64_t, std::int64_t> m_rows;
    std::int64_t m_asked = -1;
    std::pair<std::int64_t, std::int64_t> m_asked_rows;
};

// What the headers and the held image's length say of a bitmap, once the
// checks that need no more than those have passed.
struct Layout {
    BitmapInfo info;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool top_down = false;
    bool run_length = false;
    bool four_bit = false;
    int bits = 0;
    std::uint64_t offset = 0; // of the pixel data in the held image
    Masks masks;
    std::uint64_t stride = 0;
};

// `head` is the start of a held image of `held_size` bytes: at least its
// first bitmap_head_size bytes, or all of it when it is shorter.
std::optional<Layout> layout_of(Bytes head, std::uint64_t held_size, std::optional<std::uint32_t> file_pixel_offset)
{
    if (held_size > max_bitmap_file_size - BITMAPFILEHEADER_SIZE)
        return std::nullopt;
    auto const info = read_bitmap_info(head);
    if (!info || !info->complete || !bit_count_fits(*info))
        return std::nullopt;

    Layout layout;
    layout.info = *info;
    layout.top_down = info->height < 0;
    layout.width = info->width;
    layout.height = layout.top_down ? -std::int64_t { info->height } : info->height;
    if (layout.width <= 0 || layout.width > max_bitmap_side || layout.height <= 0 || layout.height > max_bitmap_side
        || layout.width * layout.height > max_bitmap_pixels)
        return std::nullopt;

    layout.run_length = info->compression == BI_RLE8 || info->compression == BI_RLE4;
    layout.four_bit = info->compression == BI_RLE4;
    if (layout.run_length && layout.top_down)
        return std::nullopt;

    layout.offset = pixels_start(*info, static_cast<std::size_t>(held_size), file_pixel_offset);
    if (layout.offset > held_size)
        return std::nullopt;

    layout.bits = info->bit_count;
    std::optional<Masks> masks;
    if (info->compression == BI_BITFIELDS) {
        // Inside the held image, since the pixels start past them.
        std::size_t const at = info->header_size;
        if (head.size() < at + 12)
            return std::nullopt;
        masks = Masks::from(win32::read_le32(head, at), win32::read_le32(head, at + 4), win32::read_le32(head, at + 8), layout.bits);
    } else if (layout.bits == 16) {
        masks = Masks::from(0x7C00, 0x03E0, 0x001F, layout.bits);
    } else {
        masks = Masks::from(0xFF0000, 0x00FF00, 0x0000FF, layout.bits);
    }
    if (!masks)
        return std::nullopt;
    layout.masks = *masks;

    if (layout.run_length)
        return layout;
    layout.stride = (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.bits) + 31) / 32 * 4;
    if (layout.stride * static_cast<std::uint64_t>(layout.height) > held_size - layout.offset)
        return std::nullopt;
    return layout;
}

// Everything a decode needs, found once the checks have passed.
struct Plan : Layout {
    Palette palette { {}, 0, 0 };
    Bytes pixels;
};

// `held_image` may be only the start of a held image of `held_size` bytes,
// up to its pixel data; `pixels` is then empty.
std::optional<Plan> plan_of(Bytes held_image, std::uint64_t held_size, std::optional<std::uint32_t> file_pixel_offset)
{
    auto const layout = layout_of(held_image, held_size, file_pixel_offset);
    if (!layout)
        return std::nullopt;
    Plan plan;
    static_cast<Layout&>(plan) = *layout;
    BitmapInfo const& info = layout->info;
    if (plan.bits <= 8) {
        bool const core = info.header_size == BITMAPCOREHEADER_SIZE;
        std::size_t const entry_size = core ? 3 : 4;
        // Only the entries that lie before the pixels belong to the table.
        std::uint64_t const room = plan.offset - info.header_size;
        std::uint64_t const entries = std::min(colour_table_size(info), room) / entry_size;
        plan.palette = Palette(held_image.subspan(info.header_size), entry_size, entries);
    }
    if (plan.offset <= held_image.size())
        plan.pixels = held_image.subspan(static_cast<std::size_t>(plan.offset));
    return plan;
}

std::optional<Plan> plan_of(Bytes held_image, std::optional<std::uint32_t> file_pixel_offset)
{
    return plan_of(held_image, held_image.size(), file_pixel_offset);
}

PixelImage decode_planned(Plan const& plan)
{
    if (plan.run_length) {
        Canvas canvas(plan.width, plan.height, false);
        WholeCanvas whole { canvas };
        decode_run_length(plan.pixels, plan.four_bit, plan.palette, plan.width, plan.height, whole);
        return canvas.take();
    }
    PixelImage image;
    image.width = static_cast<int>(plan.width);
    image.height = static_cast<int>(plan.height);
    auto const width = static_cast<std::size_t>(plan.width);
    image.rgba.resize(width * static_cast<std::size_t>(plan.height) * 4);
    for (std::int64_t row = 0; row < plan.height; ++row) {
        std::int64_t const top_row = plan.top_down ? row : plan.height - 1 - row;
        decode_row(plan.pixels.data() + static_cast<std::size_t>(static_cast<std::uint64_t>(row) * plan.stride), width,
            plan.bits, plan.palette, plan.masks, image.rgba.data() + static_cast<std::size_t>(top_row) * width * 4);
    }
    return image;
}

}

std::optional<PixelImage> decode_bitmap(Bytes held_image, std::optional<std::uint32_t> file_pixel_offset)
{
    auto const plan = plan_of(held_image, file_pixel_offset);
    if (!plan)
        return std::nullopt;
    return decode_planned(*plan);
}

bool bitmap_decodes(Bytes held_image, std::optional<std::uint32_t> file_pixel_offset)
{
    return layout_of(held_image, held_image.size(), file_pixel_offset).has_value();
}

std::optional<std::string> run_length_damage(Bytes held_image, std::optional<std::uint32_t> file_pixel_offset)
{
    auto const plan = plan_of(held_image, file_pixel_offset);
    if (!plan || !plan->run_length)
        return std::nullopt;
    return first_run_length_fault(plan->pixels, plan->four_bit, plan->width, plan->height);
}

bool bitmap_head_decodes(Bytes head, std::uint64_t held_size, std::optional<std::uint32_t> file_pixel_offset)
{
    return layout_of(head, held_size, file_pixel_offset).has_value();
}

std::optional<std::uint64_t> bitmap_rows_start(Bytes head, std::uint64_t held_size,
    std::optional<std::uint32_t> file_pixel_offset)
{
    auto const layout = layout_of(head, held_size, file_pixel_offset);
    if (!layout)
        return std::nullopt;
    return layout->run_length ? held_size : layout->offset;
}

bool decode_bitmap_rows(Bytes held_start, std::uint64_t held_size, std::optional<std::uint32_t> file_pixel_offset,
    RowWanted const& wanted, RowRead const& read, RowTake const& take)
{
    auto const plan = plan_of(held_start, held_size, file_pixel_offset);
    if (!plan || held_start.size() < (plan->run_length ? held_size : plan->offset))
        return false;
    if (plan->run_length) {
        StreamedRows rows(plan->width, plan->height, wanted, take);
        decode_run_length(plan->pixels, plan->four_bit, plan->palette, plan->width, plan->height, rows);
        rows.finish();
        return true;
    }
    auto const width = static_cast<std::size_t>(plan->width);
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(plan->stride));
    std::vector<std::uint8_t> rgba(width * 4);
    for (std::int64_t row = 0; row < plan->height; ++row) {
        auto const top_row = static_cast<int>(plan->top_down ? row : plan->height - 1 - row);
        if (!wanted(top_row))
            continue;
        read(plan->offset + static_cast<std::uint64_t>(row) * plan->stride, stored);
        decode_row(stored.data(), width, plan->bits, plan->palette, plan->masks, rgba.data());
        take(top_row, rgba);
    }
    return true;
}

std::vector<std::uint8_t> decode_bitmap_for_box(Bytes held_image, std::optional<std::uint32_t> file_pixel_offset,
    int box_width, int box_height)
{
    auto const plan = plan_of(held_image, file_pixel_offset);
    if (!plan || box_width <= 0 || box_height <= 0)
        return {};
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(box_width) * static_cast<std::size_t>(box_height) * 3);
    // A run-length stream can only be read from its start; only the rows
    // the box shows are kept.
    if (plan->run_length) {
        BoxRows rows(plan->width, plan->height, box_width, box_height, rgb);
        decode_run_length(plan->pixels, plan->four_bit, plan->palette, plan->width, plan->height, rows);
        rows.finish();
        return rgb;
    }
    std::vector<std::size_t> columns(static_cast<std::size_t>(box_width));
    for (int x = 0; x < box_width; ++x)
        columns[static_cast<std::size_t>(x)] = static_cast<std::size_t>(stretched_source(x, box_width, plan->width));
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < box_height; ++y) {
        std::int64_t const top_row = stretched_source(y, box_height, plan->height);
        std::int64_t const stored_row = plan->top_down ? top_row : plan->height - 1 - top_row;
        std::uint8_t const* const line
            = plan->pixels.data() + static_cast<std::size_t>(static_cast<std::uint64_t>(stored_row) * plan->stride);
        for (std::size_t column : columns) {
            Rgba const colour = pixel_at(line, column, plan->bits, plan->palette, plan->masks);
            *out++ = colour[0];
            *out++ = colour[1];
            *out++ = colour[2];
        }
    }
    return rgb;
}

}
