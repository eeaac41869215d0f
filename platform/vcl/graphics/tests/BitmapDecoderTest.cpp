// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap decoder against pixels the test knows: bitmaps made by the
// builder from a pixel function, hand-written RLE streams, and headers that
// lie.
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <gtest/gtest.h>

#include "platform/vcl/graphics/Stretch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vcl::decode_bitmap;
using vcl::PixelImage;
using vcl::testing::BitmapLayout;
using vcl::testing::Colour;
using vcl::testing::Encoding;
using Bytes = std::vector<std::uint8_t>;

// The held image: the file without its 14-byte file header.
std::span<std::uint8_t const> held(Bytes const& file)
{
    // The result borrows the vector's storage, so the vector must outlive it and must not be
    // resized while it is in use. The file needs at least 14 bytes. The shortest one cut in these
    // tests keeps 17 bytes, which leaves a held image of 3.
    return std::span<std::uint8_t const>(file).subspan(14);
}

std::string describe(std::uint8_t const* rgba)
{
    // Each byte goes through int because a stream prints a std::uint8_t as a character. With the
    // conversion, a red of 200 shows as 200 in the failure message.
    std::ostringstream out;
    out << '(' << int { rgba[0] } << ',' << int { rgba[1] } << ',' << int { rgba[2] } << ',' << int { rgba[3] }
        << ')';
    return out.str();
}

// Compares every pixel with `expected`; reports the first few that differ.
void expect_pixels(PixelImage const& image, int width, int height, std::function<Colour(int, int)> const& expected)
{
    // A failed ASSERT here leaves only this helper, so the calling test goes on with its next
    // case. The three checks come before the loop because the indexing below relies on the size
    // being exactly width * height * 4.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.rgba.size(), std::size_t(width * height * 4));
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour const c = expected(x, y);
            // The wanted alpha is 255 everywhere, so a pixel with the right colour but any
            // transparency counts as wrong. Pictures with unset pixels therefore can't be checked
            // with this helper.
            std::uint8_t const want[4] = { c.red, c.green, c.blue, 255 };
            std::uint8_t const* got = &image.rgba[std::size_t((y * width + x) * 4)];
            // The count goes up only when the four bytes differ, because && skips its right side
            // otherwise. Mismatches after the third are still counted but not reported, which
            // keeps a wholly wrong 32768-pixel image from flooding the log.
            if (std::memcmp(got, want, 4) != 0 && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ',' << y << ") is " << describe(got) << ", expected "
                              << describe(want);
        }
    }
}

std::vector<Colour> distinct_colours(std::size_t count)
{
    // The casts keep the low eight bits, so values wrap. Entry 0 is (1, 255, 0) and entry 1 is
    // (38, 244, 91). Since 37 is odd, the red values alone differ for the first 256 entries, so a
    // pixel looked up at the wrong index always shows.
    std::vector<Colour> colours;
    for (std::size_t i = 0; i < count; ++i)
        colours.push_back({ std::uint8_t(i * 37 + 1), std::uint8_t(255 - i * 11), std::uint8_t(i * 91 % 256) });
    return colours;
}

// Runs of equal pixels on the left, then unequal ones, so the RLE encodings
// use both repeated runs and stretches stored as they are.
std::uint8_t index_pattern(int x, int y, std::size_t colours)
{
    // The five leftmost pixels of a row share the value y, which makes a run. From there each step
    // right adds 7, which is a multiple of none of the palette sizes used, so neighbours differ.
    // In row 1 with 16 colours, x = 5 gives 38, index 6, and x = 6 gives 45, index 13.
    int const value = x < 5 ? y : x * 7 + y * 3;
    // The remainder keeps each index inside the entries written, so the caller can look it up in
    // its palette directly, even when that is shorter than the bit count allows.
    return std::uint8_t(std::size_t(value) % colours);
}

TEST(BitmapDecoder, IndexedBitmapsGiveTheirPaletteColours)
{
    // Each case is built and decoded with the same index function, so the layout alone decides
    // what is being tried.
    struct Case {
        char const* name;
        BitmapLayout layout;
        std::size_t colours; // palette entries written; fewer than 2^bits sets the colour count
    };
    // The odd widths matter: 13 pixels at 1 bit fill a byte and part of another before the padding
    // to 4 bytes, and 33 pixels need a fifth byte, so the stored row grows to 8. In the RLE8 row
    // of 300, the 295 unequal pixels after the run are more than the 255 that one count byte can
    // give.
    Case const cases[] = {
        { "1 bit", { .width = 13, .height = 7, .bit_count = 1 }, 2 },
        { "4 bits", { .width = 13, .height = 7, .bit_count = 4 }, 16 },
        { "4 bits, 5 colours used", { .width = 13, .height = 7, .bit_count = 4 }, 5 },
        { "8 bits", { .width = 13, .height = 7, .bit_count = 8 }, 256 },
        { "8 bits, 20 colours used", { .width = 13, .height = 7, .bit_count = 8 }, 20 },
        { "8 bits top-down", { .width = 13, .height = 7, .bit_count = 8, .top_down = true }, 256 },
        { "1 bit top-down", { .width = 33, .height = 3, .bit_count = 1, .top_down = true }, 2 },
        { "RLE8", { .width = 13, .height = 7, .bit_count = 8, .encoding = Encoding::RunLength }, 256 },
        { "RLE8 wide", { .width = 300, .height = 2, .bit_count = 8, .encoding = Encoding::RunLength }, 256 },
        { "RLE4", { .width = 13, .height = 7, .bit_count = 4, .encoding = Encoding::RunLength }, 16 },
        { "RLE4 even width", { .width = 12, .height = 5, .bit_count = 4, .encoding = Encoding::RunLength }, 16 },
        { "older header, 1 bit", { .width = 13, .height = 7, .bit_count = 1, .core_header = true }, 2 },
        { "older header, 4 bits", { .width = 13, .height = 7, .bit_count = 4, .core_header = true }, 16 },
        { "older header, 8 bits", { .width = 13, .height = 7, .bit_count = 8, .core_header = true }, 256 },
    };
    // The trace adds the case's name to each failure raised inside the loop body, including those
    // that expect_pixels reports.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const palette = distinct_colours(c.colours);
        // One function serves as both the builder's input and the source of the expected colours.
        // It refers to the loop's case, so it must not be kept beyond this round.
        auto index = [&](int x, int y) { return index_pattern(x, y, c.colours); };
        Bytes const file = vcl::testing::build_indexed_bitmap(c.layout, palette, index);
        auto const image = decode_bitmap(held(file));
        // This must stop the test before the dereference below. It ends the whole test, so the
        // cases after a refused bitmap don't run.
        ASSERT_TRUE(image.has_value());
        expect_pixels(*image, c.layout.width, c.layout.height, [&](int x, int y) { return palette[index(x, y)]; });
    }
}

TEST(BitmapDecoder, DirectColourBitmapsGiveTheirColours)
{
    // Each list holds colours that the case's channel widths keep exactly:
    // 0x84 is 10000 in five bits, 0x82 is 100000 in six, 0x88 is 1000 in four.
    std::vector<Colour> const any_colour = { { 0, 0, 0 }, { 255, 255, 255 }, { 1, 2, 3 }, { 200, 100, 50 },
        { 17, 250, 128 } };
    // A channel must come back from five bits unchanged: 0x84 is stored as 16 of 31, and 16 * 255
    // / 31 is 131.6, which rounds to 132, or 0x84 again. Repeating the leading bits, 10000 then
    // 100, gives the same byte, so the list does not depend on which way the decoder widens.
    std::vector<Colour> const five_bits = { { 0, 0, 0 }, { 255, 255, 255 }, { 0x84, 0, 0xFF }, { 0xFF, 0x84, 0 } };
    // Only green has six bits here, so 0x82 stands in the green place alone: 32 * 255 / 63 is
    // 129.5, rounded to 130, or 0x82. Red and blue keep to the five-bit values.
    std::vector<Colour> const five_six_five = { { 0, 0, 0 }, { 255, 255, 255 }, { 0x84, 0x82, 0x84 },
        { 0xFF, 0, 0x84 } };
    // Four bits widen exactly, by a factor of 17: 8 * 17 is 136, or 0x88, and 15 * 17 is 255.
    std::vector<Colour> const four_bits = { { 0, 0, 0 }, { 0x88, 0xFF, 0 }, { 0xFF, 0x88, 0x88 } };
    struct Case {
        char const* name;
        BitmapLayout layout;
        // This is a reference, so the colour lists above must be declared before the cases and
        // live as long as they do. Adding a colour to a list means checking that it survives the
        // channel widths of each case that uses the list.
        std::vector<Colour> const& colours;
        std::size_t palette_entries = 0; // a colour table the pixels must be found behind
    };
    // The widths of 7 and 5 make the 16-bit and 24-bit rows end in padding: 7 pixels take 14 bytes
    // stored as 16, or 21 stored as 24. The 8-8-8 masks put the channels in other bytes than plain
    // 32-bit pixels do, so a decoder that ignored the masks would give wrong colours.
    Case const cases[] = {
        { "16 bits 5-5-5", { .width = 7, .height = 5, .bit_count = 16 }, five_bits },
        { "16 bits top-down", { .width = 7, .height = 5, .bit_count = 16, .top_down = true }, five_bits },
        { "16 bit fields 5-6-5", { .width = 7, .height = 5, .bit_count = 16, .encoding = Encoding::BitFields },
            five_six_five },
        { "16 bit fields 4-4-4",
            { .width = 7,
                .height = 5,
                .bit_count = 16,
                .encoding = Encoding::BitFields,
                .red_mask = 0x0F00,
                .green_mask = 0x00F0,
                .blue_mask = 0x000F },
            four_bits },
        { "24 bits", { .width = 7, .height = 5, .bit_count = 24 }, any_colour },
        { "24 bits with a colour table", { .width = 7, .height = 5, .bit_count = 24 }, any_colour, 3 },
        { "24 bits top-down", { .width = 5, .height = 3, .bit_count = 24, .top_down = true }, any_colour },
        { "older header, 24 bits", { .width = 7, .height = 5, .bit_count = 24, .core_header = true }, any_colour },
        { "32 bits", { .width = 7, .height = 5, .bit_count = 32 }, any_colour },
        { "32 bit fields 8-8-8",
            { .width = 7,
                .height = 5,
                .bit_count = 32,
                .encoding = Encoding::BitFields,
                .red_mask = 0x0000FF00,
                .green_mask = 0x00FF0000,
                .blue_mask = 0xFF000000 },
            any_colour },
        { "32 bit fields 10-10-10",
            { .width = 7,
                .height = 5,
                .bit_count = 32,
                .encoding = Encoding::BitFields,
                .red_mask = 0x3FF00000,
                .green_mask = 0x000FFC00,
                .blue_mask = 0x000003FF },
            any_colour },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts two colours further on than the one below it in number. With five
        // colours, pixel (1, 2) takes entry 5 % 5 = 0, and its right neighbour takes entry 1.
        auto colour = [&](int x, int y) { return c.colours[std::size_t(x + 2 * y) % c.colours.size()]; };
        // With no palette entries asked for, the table is empty. With three, the pixels move back
        // by the table's size, and the decoder has to step over entries that no pixel uses.
        Bytes const file = vcl::testing::build_direct_bitmap(c.layout, colour, distinct_colours(c.palette_entries));
        auto const image = decode_bitmap(held(file));
        ASSERT_TRUE(image.has_value());
        expect_pixels(*image, c.layout.width, c.layout.height, colour);
    }
}

// Hand-written RLE streams. Rows are given top row first: '0' to '9' are
// the palette's ten colours, 'k' the opaque black of an index past the
// palette's end, '.' a pixel the stream never set (transparent black).
TEST(BitmapDecoder, RunLengthEscapesPlacePixelsAndLeaveTheRestTransparent)
{
    // The stream is given to the file builder as it stands, so a case can hold sequences that an
    // encoder would not write. The width comes from the first string in rows, so the strings of a
    // case must have equal length and there must be three of them.
    struct Case {
        char const* name;
        int bit_count;
        Bytes stream;
        std::vector<std::string> rows;
    };
    // In RLE the first row written is the bottom one, so a stream reads from the last string
    // upwards. In the delta case, 1, 5 leaves the position at x = 1; 0, 2, 1, 1 moves it to x = 2
    // one row up, where the 6 lands. In the RLE4 stretch, three nibbles take two bytes, so the low
    // half of 0x50 is dropped and no padding follows. The next run alternates 0 and 12, and 12
    // lies past the ten entries.
    Case const cases[] = {
        { "run, end of line, run, end of bitmap", 8, { 2, 1, 0, 0, 3, 2, 0, 1 }, { "....", "222.", "11.." } },
        { "delta moves right and up", 8, { 1, 5, 0, 2, 1, 1, 1, 6, 0, 1 }, { "....", "..6.", "5..." } },
        { "odd stretch is padded to a word", 8, { 0, 3, 1, 2, 3, 0, 1, 4, 0, 1 }, { "....", "....", "1234" } },
        { "run past the row's end is clipped", 8, { 6, 7, 0, 0, 1, 8, 0, 1 }, { "....", "8...", "7777" } },
        { "index past the palette is black", 8, { 2, 12, 0, 1 }, { "....", "....", "kk.." } },
        { "stream without end of bitmap", 8, { 2, 9 }, { "....", "....", "99.." } },
        { "end of bitmap stops early", 8, { 1, 3, 0, 1, 3, 4 }, { "....", "....", "3..." } },
        { "delta past the top stops", 8, { 1, 1, 0, 2, 0, 5, 1, 1 }, { "....", "....", "1..." } },
        { "delta cut short", 8, { 1, 1, 0, 2, 1 }, { "....", "....", "1..." } },
        { "stretch cut short", 8, { 0, 4, 1, 2 }, { "....", "....", "12.." } },
        { "rows past the top are ignored", 8, { 1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 1 },
            { "3...", "2...", "1..." } },
        { "RLE4 run alternates nibbles", 4, { 5, 0x12, 0, 1 }, { "........", "........", "12121..." } },
        { "RLE4 odd stretch", 4, { 0, 3, 0x34, 0x50, 2, 0x0C, 0, 1 }, { "........", "........", "3450k..." } },
        { "RLE4 delta", 4, { 0, 2, 7, 2, 1, 0x90, 0, 1 }, { ".......9", "........", "........" } },
    };
    // None of these ten colours is black, so the letter for an index past the end can't be
    // confused with a digit. A larger palette would also need more than one character per entry in
    // the drawing below.
    auto const palette = distinct_colours(10);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapLayout const layout {
            .width = int(c.rows[0].size()), .height = 3, .bit_count = c.bit_count, .encoding = Encoding::RunLength
        };
        Bytes const file = vcl::testing::build_bitmap_file(layout, palette, c.stream);
        auto const image = decode_bitmap(held(file));
        ASSERT_TRUE(image.has_value());
        // The size is checked before the pixels are read, since the loops index by the layout's
        // width and not by the image's.
        ASSERT_EQ(image->width, layout.width);
        ASSERT_EQ(image->height, 3);
        std::vector<std::string> rows;
        for (int y = 0; y < 3; ++y) {
            std::string row;
            for (int x = 0; x < layout.width; ++x) {
                std::uint8_t const* p = &image->rgba[std::size_t((y * layout.width + x) * 4)];
                // A pixel that matches nothing known keeps the question mark. No expected row
                // contains one, so a half-transparent or foreign colour makes the comparison fail
                // and shows where it is.
                char shown = '?';
                if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                    shown = p[3] == 0 ? '.' : p[3] == 255 ? 'k' : '?';
                for (std::size_t i = 0; i < palette.size(); ++i) {
                    // The alpha test keeps a palette colour with wrong transparency from passing
                    // as a digit.
                    if (p[3] == 255 && Colour { p[0], p[1], p[2] } == palette[i])
                        shown = char('0' + i);
                }
                row += shown;
            }
            rows.push_back(row);
        }
        // Comparing the rows as strings shows the whole picture on a failure, with the shift or
        // the missing pixel visible at once.
        EXPECT_EQ(rows, c.rows);
    }
}

// Little-endian field writers for headers that lie.
void set_u16(Bytes& file, std::size_t at, std::uint32_t value)
{
    // The casts drop the higher bits, so only the low 16 bits of the value are stored. Both bytes
    // must already exist, because nothing here grows the file.
    file[at] = std::uint8_t(value);
    file[at + 1] = std::uint8_t(value >> 8);
}

void set_u32(Bytes& file, std::size_t at, std::uint32_t value)
{
    // The low half goes first, as the format is little-endian: 32769, or 0x8001, is written as 01
    // 80 00 00. Negative sizes are passed as their unsigned 32-bit pattern.
    set_u16(file, at, value & 0xFFFF);
    set_u16(file, at + 2, value >> 16);
}

// File offsets of the Windows info header's fields.
constexpr std::size_t width_at = 18, height_at = 22, bit_count_at = 28, compression_at = 30, colours_used_at = 46;
// The three masks follow the 40-byte info header directly, at 14 + 40. The cases below overwrite
// only the first, the red one.
constexpr std::size_t masks_at = 54;

TEST(BitmapDecoder, RefusesWhatItCannotDecodeSafely)
{
    auto const palette = distinct_colours(16);
    // The largest index is 4 + 2 = 6, well inside the 16 entries, so the unaltered bitmaps give no
    // reason for refusal.
    auto pattern = [](int x, int y) { return std::uint8_t(x + y); };
    Bytes const eight_bit = vcl::testing::build_indexed_bitmap({ .width = 5, .height = 3, .bit_count = 8 },
        palette, pattern);
    Bytes const rle8 = vcl::testing::build_indexed_bitmap(
        { .width = 5, .height = 3, .bit_count = 8, .encoding = Encoding::RunLength }, palette, pattern);
    // The pixels are all black since only the masks matter here. The cases alter one mask, and the
    // other two keep what the builder wrote.
    Bytes const fields = vcl::testing::build_direct_bitmap(
        { .width = 5, .height = 3, .bit_count = 16, .encoding = Encoding::BitFields },
        [](int, int) { return Colour {}; });
    // The older header has 16-bit sizes and no compression field, so its cases write at offsets of
    // their own: the width at 18 and the bit count at 24.
    Bytes const core = vcl::testing::build_indexed_bitmap(
        { .width = 5, .height = 3, .bit_count = 8, .core_header = true }, palette, pattern);

    struct Case {
        char const* name;
        // The base is shared between cases and never changed; the lie is applied to a copy. A lie
        // should break one thing only, or the case no longer shows which rule refused the file.
        Bytes const& base;
        std::function<void(Bytes&)> lie;
    };
    // The limits are tried one step beyond what decodes: 32769 follows the largest side of 32768.
    // Rows of 5 bytes are padded to 8, so taking one byte off the end removes only padding. The
    // size 14 + 40 + 16 * 4 ends the file exactly after its colour table, and 14 + 40 + 30 ends it
    // inside the table.
    Case const cases[] = {
        { "width 0", eight_bit, [](Bytes& f) { set_u32(f, width_at, 0); } },
        { "negative width", eight_bit, [](Bytes& f) { set_u32(f, width_at, 0xFFFFFFFF); } },
        { "width 32769", eight_bit, [](Bytes& f) { set_u32(f, width_at, 32769); } },
        { "height 0", eight_bit, [](Bytes& f) { set_u32(f, height_at, 0); } },
        { "height 32769", eight_bit, [](Bytes& f) { set_u32(f, height_at, 32769); } },
        { "height -32769", eight_bit, [](Bytes& f) { set_u32(f, height_at, std::uint32_t(-32769)); } },
        { "most negative height", eight_bit, [](Bytes& f) { set_u32(f, height_at, 0x80000000); } },
        { "over 64 Mi pixels", rle8,
            [](Bytes& f) {
                // Each side is within its own limit, but 32768 * 2049 is 67141632 pixels, 32768
                // more than 64 Mi. The base is run-length encoded because such a stream may be
                // shorter than its picture, so the missing data can't be what gets it refused.
                set_u32(f, width_at, 32768);
                set_u32(f, height_at, 2049);
            } },
        { "bit count 0", eight_bit, [](Bytes& f) { set_u16(f, bit_count_at, 0); } },
        { "bit count 2", eight_bit, [](Bytes& f) { set_u16(f, bit_count_at, 2); } },
        { "bit count 7", eight_bit, [](Bytes& f) { set_u16(f, bit_count_at, 7); } },
        { "JPEG compression", eight_bit, [](Bytes& f) { set_u32(f, compression_at, 4); } },
        { "RLE4 at 8 bits", eight_bit, [](Bytes& f) { set_u32(f, compression_at, 2); } },
        { "bit fields at 8 bits", eight_bit, [](Bytes& f) { set_u32(f, compression_at, 3); } },
        { "RLE8 top-down", rle8, [](Bytes& f) { set_u32(f, height_at, std::uint32_t(-3)); } },
        { "last row's padding missing", eight_bit, [](Bytes& f) { f.pop_back(); } },
        { "pixel data missing", eight_bit, [](Bytes& f) { f.resize(14 + 40 + 16 * 4); } },
        { "colour table cut short", eight_bit, [](Bytes& f) { f.resize(14 + 40 + 30); } },
        { "four billion colours", eight_bit, [](Bytes& f) { set_u32(f, colours_used_at, 0xFFFFFFFF); } },
        { "info header cut short", eight_bit, [](Bytes& f) { f.resize(14 + 20); } },
        { "info header size 41", eight_bit, [](Bytes& f) { set_u32(f, 14, 41); } },
        { "held image of 3 bytes", eight_bit, [](Bytes& f) { f.resize(17); } },
        { "masks not contiguous", fields, [](Bytes& f) { set_u32(f, masks_at, 0xF0F0); } },
        { "masks overlap", fields, [](Bytes& f) { set_u32(f, masks_at, 0x0FE0); } },
        { "16-bit mask above 16 bits", fields, [](Bytes& f) { set_u32(f, masks_at, 0x1F0000); } },
        { "older header, 16 bits", core, [](Bytes& f) { set_u16(f, 24, 16); } },
        { "older header, width 0", core, [](Bytes& f) { set_u16(f, 18, 0); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this check, a base that never decoded would make each of its cases pass for the
        // wrong reason.
        ASSERT_TRUE(decode_bitmap(held(c.base)).has_value()) << "the unaltered bitmap must decode";
        Bytes file = c.base;
        c.lie(file);
        auto const image = decode_bitmap(held(file));
        // The message reads the image's size, which exists only when decoding succeeded. That
        // holds because the streamed parts are evaluated only when the expectation fails.
        EXPECT_FALSE(image.has_value()) << "decoded as " << image->width << " x " << image->height;
        // Known from the headers and the length alone.
        auto const whole = held(file);
        // The head check gets just the first bytes but the full length, so it must refuse without
        // seeing the pixels. The minimum is needed because some cut files are shorter than the
        // head size, and asking a span for more than it has is undefined.
        EXPECT_FALSE(vcl::bitmap_head_decodes(whole.first(std::min(whole.size(), vcl::bitmap_head_size)), whole.size(),
            std::nullopt));
        auto const base = held(c.base);
        // The same check must accept the unaltered bitmap; otherwise a head check that refused
        // everything would pass.
        EXPECT_TRUE(vcl::bitmap_head_decodes(base.first(std::min(base.size(), vcl::bitmap_head_size)), base.size(),
            std::nullopt));
    }
}

std::uint32_t file_pixel_offset(Bytes const& file)
{
    // Bytes 10 to 13 of the file header hold the offset, lowest byte first. Each byte is widened
    // to 32 bits before its shift, so the top one can't run into a sign bit. With a 40-byte info
    // header and 16 colours, the offset 118 is stored as 76 00 00 00.
    return std::uint32_t { file[10] } | std::uint32_t { file[11] } << 8 | std::uint32_t { file[12] } << 16
        | std::uint32_t { file[13] } << 24;
}

bool same_pixels(std::optional<PixelImage> const& a, std::optional<PixelImage> const& b)
{
    // Both images must exist, so two refusals do not count as equal pictures. The sizes are
    // compared too, since 2 x 3 and 3 x 2 have equally long pixel data.
    return a && b && a->width == b->width && a->height == b->height && a->rgba == b->rgba;
}

TEST(BitmapDecoder, ReadsThePixelsWhereTheFileHeaderSays)
{
    auto const palette = distinct_colours(16);
    // Taking the value modulo 16 lets a colour table cut to 16 entries still hold each index the
    // pixels use. At x = 8 in the RLE case, 24 + y wraps to 8 + y.
    auto pattern = [](int x, int y) { return std::uint8_t((x * 3 + y) % 16); };
    // The 5-6-5 bitmap can't keep these colours exactly. That does no harm here, because two
    // decoded pictures are compared with each other and not with this function.
    auto colour = [](int x, int y) { return Colour { std::uint8_t(x * 30), std::uint8_t(y * 50), 7 }; };
    auto indexed = [&](BitmapLayout const& layout) {
        return vcl::testing::build_indexed_bitmap(layout, palette, pattern);
    };
    using vcl::testing::with_colour_table_cut_to;
    using vcl::testing::with_gap_before_pixels;
    struct Case {
        char const* name;
        Bytes plain; // laid out with the pixels right after the colour table
        Bytes moved; // the same picture, its pixels where the offset says
    };
    Bytes const eight_bit = indexed({ .width = 5, .height = 3 });
    Bytes const core_eight_bit = indexed({ .width = 5, .height = 3, .core_header = true });
    // A full table of 16 colours of which the pixels use the first 5.
    Bytes const four_bit = vcl::testing::build_indexed_bitmap({ .width = 5, .height = 3, .bit_count = 4 }, palette,
        [](int x, int y) { return std::uint8_t((x + y) % 5); });
    Bytes const rle8 = indexed({ .width = 9, .height = 3, .encoding = Encoding::RunLength });
    Bytes const direct = vcl::testing::build_direct_bitmap({ .width = 3, .height = 2, .bit_count = 24 }, colour);
    Bytes const fields = vcl::testing::build_direct_bitmap(
        { .width = 3, .height = 2, .bit_count = 16, .encoding = Encoding::BitFields }, colour);
    // The older header has no field for the number of colours, so with a short table only the
    // offset tells where the pixels start. The gaps include odd ones, so the pixels need not begin
    // at a multiple of 4.
    Case const cases[] = {
        { "gap after the colour table", eight_bit, with_gap_before_pixels(eight_bit, 6) },
        { "gap of one byte", eight_bit, with_gap_before_pixels(eight_bit, 1) },
        { "gap before RLE8 data", rle8, with_gap_before_pixels(rle8, 10) },
        { "gap before 24-bit pixels", direct, with_gap_before_pixels(direct, 4) },
        { "gap after bit-field masks", fields, with_gap_before_pixels(fields, 8) },
        { "older header, short table", core_eight_bit, with_colour_table_cut_to(core_eight_bit, 16) },
        { "older header, short table and a gap", core_eight_bit,
            with_gap_before_pixels(with_colour_table_cut_to(core_eight_bit, 16), 2) },
        { "Windows header, table shorter than the bit count's", four_bit, with_colour_table_cut_to(four_bit, 5) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain file is decoded with its own offset and again without one. The two must agree
        // before the moved file means anything, since there the offset is the only way to the
        // right pixels.
        auto const expected = decode_bitmap(held(c.plain), file_pixel_offset(c.plain));
        ASSERT_TRUE(expected.has_value());
        ASSERT_TRUE(same_pixels(expected, decode_bitmap(held(c.plain)))) << "the plain layout must decode alike";
        // The offset is read from the moved file itself, so the helpers that shift the pixels must
        // also have updated its header.
        auto const image = decode_bitmap(held(c.moved), file_pixel_offset(c.moved));
        EXPECT_TRUE(same_pixels(image, expected));
    }
}

TEST(BitmapDecoder, IgnoresAnOffsetOutsideTheFileOrInsideTheHeaders)
{
    auto const palette = distinct_colours(16);
    auto pattern = [](int x, int y) { return std::uint8_t(x + y); };
    Bytes const eight_bit = vcl::testing::build_indexed_bitmap({ .width = 5, .height = 3 }, palette, pattern);
    Bytes const fields = vcl::testing::build_direct_bitmap(
        { .width = 5, .height = 3, .bit_count = 16, .encoding = Encoding::BitFields },
        [](int x, int y) { return Colour { std::uint8_t(x * 40), std::uint8_t(y * 80), 200 }; });
    struct Case {
        char const* name;
        Bytes const& file;
        std::uint32_t offset;
    };
    // The info header covers file offsets 14 to 53, so 14 + 39 is its last byte. The masks cover
    // 54 to 65, so 14 + 40 + 8 is where the third one starts. An offset equal to the file's size
    // points one past its last byte, the nearest value outside.
    Case const cases[] = {
        { "zero", eight_bit, 0 },
        { "inside the file header", eight_bit, 10 },
        { "at the info header", eight_bit, 14 },
        { "inside the info header", eight_bit, 14 + 39 },
        { "inside the bit-field masks", fields, 14 + 40 + 8 },
        { "at the end of the file", eight_bit, std::uint32_t(eight_bit.size()) },
        { "past the end of the file", eight_bit, std::uint32_t(eight_bit.size() + 100) },
        { "largest offset", eight_bit, 0xFFFFFFFF },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected picture uses the true offset. With an unusable one the decoder must still
        // give the picture, taking the pixels from where the headers place them, and not refuse.
        auto const expected = decode_bitmap(held(c.file), file_pixel_offset(c.file));
        ASSERT_TRUE(expected.has_value());
        EXPECT_TRUE(same_pixels(decode_bitmap(held(c.file), c.offset), expected));
    }
}

TEST(BitmapDecoder, RefusesAFileLongerThanTheLongestItTakes)
{
    Bytes file = vcl::testing::build_indexed_bitmap({ .width = 2, .height = 2 }, distinct_colours(4),
        [](int x, int y) { return std::uint8_t(x + 2 * y); });
    // The offset is passed in both decodes below, so the zeros added at the end are only trailing
    // bytes and the pixels stay where they were.
    std::uint32_t const offset = file_pixel_offset(file);
    // The limit counts the 14-byte file header, although the decoder sees the image without it:
    // the longest held image is max_bitmap_file_size - 14 bytes.
    file.resize(vcl::max_bitmap_file_size, 0);
    EXPECT_TRUE(decode_bitmap(held(file), offset).has_value()) << "the longest file it takes";
    // One more byte of the same filler is the only difference from the file just accepted, so the
    // refusal can only come from the length.
    file.push_back(0);
    EXPECT_FALSE(decode_bitmap(held(file), offset).has_value()) << "one byte longer";
}

TEST(BitmapDecoder, DecodesAtTheLargestSide)
{
    struct Case {
        int width, height;
        bool top_down;
    };
    // Each side is tried at 32768 with the other at 1, which keeps the pixel count far below the
    // limit on the area. The tall one is also stored top row first.
    Case const cases[] = { { 32768, 1, false }, { 1, 32768, true } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto const palette = distinct_colours(2);
        // Neighbouring pixels differ in both directions, so a picture shifted by a single pixel
        // shows: (3, 0) gives 1 and (3, 1) gives 0.
        auto index = [](int x, int y) { return std::uint8_t((x ^ y) & 1); };
        Bytes const file = vcl::testing::build_indexed_bitmap(
            { .width = c.width, .height = c.height, .bit_count = 1, .top_down = c.top_down }, palette, index);
        auto const image = decode_bitmap(held(file));
        ASSERT_TRUE(image.has_value());
        expect_pixels(*image, c.width, c.height, [&](int x, int y) { return palette[index(x, y)]; });
    }
}

// An RLE stream decoded pixel by pixel as the format defines it, with no
// shortcut: every pixel of every run is placed, or dropped when it falls
// outside the bitmap. Rows top first, four bytes a pixel.
std::vector<std::uint8_t> reference_run_length(Bytes const& stream, bool four_bit, int width, int height,
    std::vector<Colour> const& palette)
{
    // Starting from zeros makes each pixel the stream never reaches transparent black, which the
    // decoder must also give.
    std::vector<std::uint8_t> rgba(std::size_t(width * height * 4), 0);
    auto const put = [&](std::int64_t x, std::int64_t row, unsigned index) {
        if (x >= width || row >= height)
            return;
        // An index past the palette gives opaque black, not an unset pixel: the colour is zero but
        // the alpha below is still 255.
        Colour const c = index < palette.size() ? palette[index] : Colour {};
        std::uint8_t* p = &rgba[std::size_t(((height - 1 - row) * width + x) * 4)];
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
        p[3] = 255;
    };
    // Even positions take the high four bits and odd ones the low four. For a run the same byte
    // comes in each time, so 0x12 repeated five times gives 1, 2, 1, 2, 1.
    auto const nibble = [four_bit](std::uint8_t value, std::int64_t i) -> unsigned {
        return !four_bit ? value : i % 2 == 0 ? value >> 4 : value & 0xFu;
    };
    std::size_t at = 0;
    std::int64_t x = 0, row = 0;
    // The subtraction is unsigned, so the position must never pass the stream's end, or the
    // difference would wrap to a huge number. Each step that advances by more than the two bytes
    // checked here keeps to that. A single byte left over is ignored.
    while (row < height && stream.size() - at >= 2) {
        std::uint8_t const count = stream[at], value = stream[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(x + i, row, nibble(value, i));
            // The position is not clipped at the row's end. Later runs in the same row fall
            // outside as well, until an end of line sets it back to 0.
            x += count;
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // A delta whose two distances are not both there ends the picture, and what was drawn
            // so far stays.
            if (stream.size() - at < 2)
                break;
            x += stream[at];
            row += stream[at + 1];
            at += 2;
        } else {
            // A stretch of 3 takes 3 bytes at 8 bits and 2 at 4 bits, where the count is of
            // nibbles and an odd one rounds up.
            std::size_t const bytes = four_bit ? (value + 1u) / 2 : value;
            for (int i = 0; i < value; ++i) {
                std::size_t const byte = at + std::size_t(four_bit ? i / 2 : i);
                // A stretch cut short still places the pixels whose bytes exist before decoding
                // ends.
                if (byte >= stream.size())
                    return rgba;
                put(x + i, row, nibble(stream[byte], i));
            }
            x += value;
            // Stretches are padded to an even number of bytes, so 3 bytes advance the position by
            // 4. If the padding byte itself is missing, the position lands one past the end, and
            // the test below must stop before the loop's subtraction.
            at += bytes + bytes % 2;
            if (at > stream.size())
                break;
        }
    }
    return rgba;
}

// A stream of every kind of pair, with long stretches of runs that fall
// past the row's end and escapes at every position among them, cut short
// now and then.
Bytes random_stream(std::mt19937& random, int width)
{
    // The argument must not be 0. Plain remainders of the generator are used because the standard
    // fixes the numbers std::mt19937 gives, so a seed makes the same streams everywhere.
    auto const below = [&random](unsigned n) { return unsigned(random() % n); };
    Bytes stream;
    int const pairs = 1 + int(below(120));
    for (int p = 0; p < pairs; ++p) {
        switch (below(10)) {
        case 0:
        case 1:
        case 2: {
            // Runs, enough to go far past the row.
            int const runs = below(3) == 0 ? int(below(90)) : 1;
            // One time in three this makes up to 89 runs in a row, or none at all, and otherwise a
            // single one.
            for (int i = 0; i < runs; ++i) {
                stream.push_back(std::uint8_t(1 + below(255)));
                stream.push_back(std::uint8_t(below(256)));
            }
            break;
        }
        case 3:
            // The count reaches at most two past the width, so many of these runs end close to the
            // row's edge. Values up to 19 go a little past the 16 palette entries.
            stream.push_back(std::uint8_t(1 + below(unsigned(width) + 2)));
            stream.push_back(std::uint8_t(below(20)));
            break;
        case 4:
        case 5:
            stream.insert(stream.end(), { 0, 0 });
            break;
        case 6:
            // The move to the right can go past the row's end, and the move up is 0 or 1, so rows
            // with unset pixels come about without leaving the bitmap at once.
            stream.insert(stream.end(), { 0, 2, std::uint8_t(below(unsigned(width) + 3)), std::uint8_t(below(2)) });
            break;
        case 7:
        case 8: {
            // The count starts at 3 because 0, 1 and 2 after a zero byte are escapes, and 3 + 252
            // is the largest a byte holds. No padding is added after odd counts, and RLE4 reads
            // only half as many bytes, so what follows is often read out of step. Both decoders
            // must then agree on that reading.
            unsigned const n = 3 + below(below(4) == 0 ? 253 : unsigned(width) + 3);
            stream.insert(stream.end(), { 0, std::uint8_t(n) });
            for (unsigned i = 0; i < n; ++i)
                stream.push_back(std::uint8_t(below(256)));
            break;
        }
        default:
            // An end of bitmap is kept rare, one chance in forty for each pair, since nothing
            // after it is drawn.
            if (below(4) == 0)
                stream.insert(stream.end(), { 0, 1 });
            break;
        }
    }
    // The emptiness test guards the remainder against a divisor of 0. The new length is always
    // shorter than the old one and may be 0, and the cut can fall inside an escape.
    if (below(5) == 0 && !stream.empty())
        stream.resize(below(unsigned(stream.size())));
    return stream;
}

// Runs past a row's end are skipped, not placed pixel by pixel, and a
// preview keeps only the rows it shows: neither may change a pixel.
TEST(BitmapDecoder, RunLengthStreamsGiveThePixelsTheFormatDefines)
{
    // The fixed seed makes a failing trial number mean the same stream in each run.
    std::mt19937 random(18);
    auto const palette = distinct_colours(16);
    // The bitmaps are at most 40 x 5, so the first box is larger than any of them, while the
    // single-pixel box has to shrink nearly all of them.
    std::vector<std::pair<int, int>> const boxes = { { 161, 161 }, { 3, 2 }, { 1, 1 }, { 40, 9 } };
    for (int trial = 0; trial < 3000; ++trial) {
        bool const four_bit = trial % 2 == 1;
        // Every third trial is at most 3 pixels wide, so almost any run goes past the row's end
        // there.
        int const width = 1 + int(random() % (trial % 3 == 0 ? 3 : 40));
        int const height = 1 + int(random() % 5);
        Bytes const stream = random_stream(random, width);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << width << " x " << height << (four_bit ? " RLE4" : " RLE8")
                                        << ", " << stream.size() << " bytes");
        BitmapLayout const layout { .width = width, .height = height, .bit_count = four_bit ? 4 : 8,
            .encoding = Encoding::RunLength };
        Bytes const file = vcl::testing::build_bitmap_file(layout, palette, stream);
        auto const image = decode_bitmap(held(file));
        ASSERT_TRUE(image.has_value());
        PixelImage const expected { width, height, reference_run_length(stream, four_bit, width, height, palette) };
        ASSERT_EQ(image->rgba, expected.rgba);
        for (auto [box_width, box_height] : boxes) {
            // The preview must equal the whole reference picture stretched afterwards, so decoding
            // only part of the rows may not show.
            ASSERT_EQ(vcl::decode_bitmap_for_box(held(file), std::nullopt, box_width, box_height),
                vcl::stretch_to_rgb(expected, box_width, box_height))
                << "in " << box_width << " x " << box_height;
        }
    }
}

// After runs past the row's end, the next escape is found wherever it falls
// among them: here an end of bitmap, so that nothing after it draws.
TEST(BitmapDecoder, AnEscapeAfterRunsPastTheRowIsFoundAtEveryPosition)
{
    auto const palette = distinct_colours(10);
    // The escape stands at byte 2 + 2 * runs, so the loop tries each even position from 2 to 82.
    for (int runs = 0; runs <= 40; ++runs) {
        SCOPED_TRACE(testing::Message() << runs << " runs past the row");
        // The bitmap is one pixel wide, so this first pair fills the bottom row and all the runs
        // added next fall outside it.
        Bytes stream = { 1, 3 };
        for (int i = 0; i < runs; ++i)
            stream.insert(stream.end(), { 255, 4 });
        // After the end of the bitmap come an end of line and one pixel of index 9. If the end
        // were missed, that pixel would land in the top row and be seen.
        stream.insert(stream.end(), { 0, 1, 0, 0, 1, 9 });
        Bytes const file = vcl::testing::build_bitmap_file(
            { .width = 1, .height = 2, .bit_count = 8, .encoding = Encoding::RunLength }, palette, stream);
        auto const image = decode_bitmap(held(file));
        ASSERT_TRUE(image.has_value());
        // Rows are stored top first at 4 bytes each here, so the bottom row starts at byte 4.
        std::uint8_t const* top = &image->rgba[0];
        std::uint8_t const* bottom = &image->rgba[4];
        EXPECT_EQ(top[3], 0) << "the top row is " << describe(top) << ", after the end of the bitmap";
        EXPECT_EQ((Colour { bottom[0], bottom[1], bottom[2] }), palette[3]);
    }
}

}
