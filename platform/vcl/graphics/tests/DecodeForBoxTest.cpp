// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a bitmap decoded in part: what a box shows, pixel for pixel,
// is the whole bitmap decoded and then stretched; the rows decoded one at
// a time from stored rows read as they come are the whole decode's rows.
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/Stretch.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vcl::testing::BitmapLayout;
using vcl::testing::Colour;
using vcl::testing::Encoding;
using Bytes = std::vector<std::uint8_t>;

// Holds the partial decoders to the result of decode_bitmap, which serves as the reference.
// bitmaps() builds files in many sizes, depths and encodings, and the first two tests run through
// all of them: one compares stretched boxes byte by byte, the other takes single rows through
// callbacks and watches the order of reads. The third feeds damaged files and expects each entry
// point to refuse them. The decoders take a bitmap without its 14-byte file header, so files pass
// through held() on the way.
std::span<std::uint8_t const> held(Bytes const& file)
{
    // A view, not a copy, so the file's bytes must outlive it.
    return std::span<std::uint8_t const>(file).subspan(14);
}

// The casts wrap: entry 7 has red 259 - 256 = 3. As 37 is odd, the reds of up to 256 entries all
// differ, so a wrong index shows as a wrong colour.
std::vector<Colour> palette_of(int entries)
{
    std::vector<Colour> palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({ static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
            static_cast<std::uint8_t>(i * 5 + 3) });
    return palette;
}

struct Case {
    std::string name;
    Bytes file;
};

std::vector<Case> bitmaps()
{
    // Takes the bit count and returns the pixel function for it. The product x * y makes
    // neighbouring rows differ by more than a shift, and the remainder keeps the index within the
    // palette: at 4 bits, x = 3 and y = 2 give 33 % 16 = 1.
    auto const index = [](int bits) {
        return [bits](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3 + x * y) % (1 << bits)); };
    };
    auto const colour = [](int x, int y) {
        return Colour { static_cast<std::uint8_t>(x * 9 + y), static_cast<std::uint8_t>(y * 5), static_cast<std::uint8_t>(x ^ y) };
    };
    std::vector<Case> cases;
    // The odd widths leave rows that need padding: 13 pixels of 4 bits fill 6.5 bytes of 8. 161 x
    // 161 is also the size of a box below, so that case needs no scaling, while 320 x 400 has to
    // shrink.
    for (auto [width, height] : { std::pair { 1, 1 }, { 13, 7 }, { 161, 161 }, { 320, 400 }, { 401, 3 } }) {
        std::string const size = std::to_string(width) + "x" + std::to_string(height);
        for (int bits : { 1, 4, 8 }) {
            BitmapLayout layout { .width = width, .height = height, .bit_count = bits };
            cases.push_back({ size + " " + std::to_string(bits) + "-bit",
                vcl::testing::build_indexed_bitmap(layout, palette_of(1 << bits), index(bits)) });
            layout.top_down = true;
            cases.push_back({ size + " " + std::to_string(bits) + "-bit top-down",
                vcl::testing::build_indexed_bitmap(layout, palette_of(1 << bits), index(bits)) });
            // One layout serves several cases, so flags are put back before the next. The builder
            // throws for run-length data that is top-down or has the older header.
            layout.top_down = false;
            layout.core_header = bits != 1;
            if (layout.core_header)
                cases.push_back({ size + " " + std::to_string(bits) + "-bit older header",
                    vcl::testing::build_indexed_bitmap(layout, palette_of(1 << bits), index(bits)) });
            layout.core_header = false;
            if (bits != 1) {
                layout.encoding = Encoding::RunLength;
                cases.push_back({ size + " " + std::to_string(bits) + "-bit run-length",
                    vcl::testing::build_indexed_bitmap(layout, palette_of(1 << bits), index(bits)) });
            }
        }
        // A palette shorter than the indices: the rest draws black.
        cases.push_back({ size + " 8-bit short palette",
            vcl::testing::build_indexed_bitmap({ .width = width, .height = height }, palette_of(5), index(8)) });
        for (int bits : { 16, 24, 32 }) {
            BitmapLayout layout { .width = width, .height = height, .bit_count = bits };
            cases.push_back({ size + " " + std::to_string(bits) + "-bit", vcl::testing::build_direct_bitmap(layout, colour) });
            layout.top_down = true;
            cases.push_back({ size + " " + std::to_string(bits) + "-bit top-down",
                vcl::testing::build_direct_bitmap(layout, colour) });
        }
        BitmapLayout fields { .width = width, .height = height, .bit_count = 16, .encoding = Encoding::BitFields };
        cases.push_back({ size + " 16-bit fields", vcl::testing::build_direct_bitmap(fields, colour) });
        fields.bit_count = 32;
        // Three channels of 10 bits each, wider than a colour's 8, so the decoder has to scale
        // them down. The 16-bit case above keeps the layout's default masks, 5-6-5.
        fields.red_mask = 0x3FF00000;
        fields.green_mask = 0x000FFC00;
        fields.blue_mask = 0x000003FF;
        cases.push_back({ size + " 32-bit fields", vcl::testing::build_direct_bitmap(fields, colour) });
    }
    return cases;
}

TEST(DecodeForBox, ShowsWhatTheWholeDecodeShowsStretched)
{
    // The boxes cover no scaling, a slight squeeze, a single pixel, and shapes that stretch one
    // side while shrinking the other: 500 is wider and 640 taller than any bitmap here.
    std::vector<std::pair<int, int>> const boxes = { { 161, 161 }, { 153, 161 }, { 1, 1 }, { 500, 17 }, { 7, 640 } };
    for (Case const& c : bitmaps()) {
        auto const whole = vcl::decode_bitmap(held(c.file));
        // Stops the test here, because the comparison below dereferences the result.
        ASSERT_TRUE(whole) << c.name;
        EXPECT_TRUE(vcl::bitmap_decodes(held(c.file))) << c.name;
        for (auto [width, height] : boxes) {
            std::vector<std::uint8_t> const expected = vcl::stretch_to_rgb(*whole, width, height);
            std::vector<std::uint8_t> const got = vcl::decode_bitmap_for_box(held(c.file), std::nullopt, width, height);
            // The sizes must agree before the loop below, which indexes both vectors by the length
            // of one.
            ASSERT_EQ(got.size(), expected.size()) << c.name << " in " << width << "x" << height;
            // Looks for the first difference, so a mismatch gives one message with its position
            // rather than one for each byte.
            std::size_t differing = 0;
            while (differing < got.size() && got[differing] == expected[differing])
                ++differing;
            EXPECT_EQ(differing, got.size()) << c.name << " in " << width << "x" << height << ": first difference at byte "
                                             << differing;
        }
    }
}

// Every other row is asked for: each comes once, as the whole decode has
// it, and the stored rows are read in the order they lie in the file, each
// once, and none that is not asked for; the held start is no more than
// bitmap_rows_start says. A run-length stream with a move and an early end
// gives its unset pixels transparent, as the whole decode does.
TEST(DecodeForBox, RowsDecodedOneAtATimeAreTheWholeDecodesRows)
{
    std::vector<Case> cases = bitmaps();
    BitmapLayout moving { .width = 6, .height = 5, .bit_count = 8, .encoding = Encoding::RunLength };
    // The stream, read in pairs: two pixels of entry 1, a move by 1 right and 2 rows up, three
    // pixels of entry 2, end of row, end of bitmap. The move leaves x at 3 in stored row 2, so the
    // three pixels just fill the width of 6. Bottom-up, the drawn rows are image rows 4 and 2,
    // both among the even ones asked for; row 0 is never set.
    cases.push_back({ "run-length with a move and an early end",
        vcl::testing::build_bitmap_file(moving, palette_of(4), { 2, 1, 0, 2, 1, 2, 3, 2, 0, 0, 0, 1 }) });
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const whole = vcl::decode_bitmap(held(c.file));
        ASSERT_TRUE(whole);
        // A small bitmap can be shorter than bitmap_head_size, and first() must not be asked for
        // more bytes than there are.
        auto const start = vcl::bitmap_rows_start(held(c.file).first(std::min<std::size_t>(held(c.file).size(),
                                                       vcl::bitmap_head_size)),
            held(c.file).size(), std::nullopt);
        ASSERT_TRUE(start.has_value());
        auto const row_bytes = static_cast<std::size_t>(whole->width) * 4;
        std::vector<int> given(static_cast<std::size_t>(whole->height), 0);
        // Starting at the end of the held part means that a read reaching back into it fails as
        // well.
        std::uint64_t read_to = *start;
        // The decoder gets only the first *start bytes, together with the full length; whatever
        // else it needs must come through the read callback.
        bool const done = vcl::decode_bitmap_rows(held(c.file).first(static_cast<std::size_t>(*start)),
            held(c.file).size(), std::nullopt, [](int row) { return row % 2 == 0; },
            [&](std::uint64_t at, std::span<std::uint8_t> into) {
                // Gaps are allowed, since rows not asked for may be skipped, but the position may
                // not go back.
                EXPECT_GE(at, read_to) << "a stored row read out of order or twice";
                // An ASSERT inside a lambda leaves only the lambda. Here it keeps the copy from
                // running past the file, and the test goes on.
                ASSERT_LE(at + into.size(), held(c.file).size());
                std::copy_n(held(c.file).begin() + static_cast<std::ptrdiff_t>(at), into.size(), into.begin());
                read_to = at + into.size();
            },
            [&](int row, std::span<std::uint8_t const> rgba) {
                ASSERT_TRUE(row >= 0 && row < whole->height && row % 2 == 0) << row;
                ++given[static_cast<std::size_t>(row)];
                ASSERT_EQ(rgba.size(), row_bytes);
                EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(),
                    whole->rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * row_bytes)))
                    << "row " << row;
            });
        EXPECT_TRUE(done);
        // Counted after the decode, because a row that was never handed over would not fail inside
        // the callback.
        for (int row = 0; row < whole->height; ++row)
            EXPECT_EQ(given[static_cast<std::size_t>(row)], row % 2 == 0 ? 1 : 0) << "row " << row;
    }
}

TEST(DecodeForBox, GivesNothingForWhatTheWholeDecodeRefuses)
{
    Bytes const good = vcl::testing::build_indexed_bitmap({ .width = 5, .height = 3 }, palette_of(256),
        [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
    Bytes cut = good;
    // A row is 5 pixels and 3 bytes of padding, so the lost byte is only padding, and the bitmap
    // must still be refused.
    cut.resize(cut.size() - 1);
    Bytes lying = good;
    // Byte 8 of the info header is the low byte of the height. With its neighbour it makes 0x8080
    // = 32896 rows.
    lying[14 + 8] = 0x80; // a height of more than 32768 rows
    lying[14 + 9] = 0x80;
    // The third file ends after 30 bytes, 16 into its info header.
    for (Bytes const& file : { cut, lying, Bytes(good.begin(), good.begin() + 30) }) {
        EXPECT_FALSE(vcl::decode_bitmap(held(file)));
        EXPECT_FALSE(vcl::bitmap_decodes(held(file)));
        EXPECT_TRUE(vcl::decode_bitmap_for_box(held(file), std::nullopt, 161, 161).empty());
        EXPECT_FALSE(vcl::bitmap_rows_start(held(file), held(file).size(), std::nullopt));
        // The callbacks fail the test when called: the refusal has to come before the first read
        // and the first row.
        EXPECT_FALSE(vcl::decode_bitmap_rows(
            held(file), held(file).size(), std::nullopt, [](int) { return true; },
            [](std::uint64_t, std::span<std::uint8_t>) { ADD_FAILURE() << "read"; },
            [](int, std::span<std::uint8_t const>) { ADD_FAILURE() << "given"; }));
    }
    // A sound bitmap gives an empty result too when the box has no width.
    EXPECT_TRUE(vcl::decode_bitmap_for_box(held(good), std::nullopt, 0, 161).empty());
}

}
