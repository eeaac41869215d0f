// SPDX-License-Identifier: GPL-3.0-or-later
// The boot screen's palette cycle as data: the palette after any number of
// steps, and the frame the decoder draws from it.
#include "logo/PaletteCycle.h"

#include "logo/LogoEncoder.h"

#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include "platform/win32/rules/LittleEndian.h"

#include <gtest/gtest.h>

namespace {

using namespace logo;
using Bytes = std::vector<std::uint8_t>;


// Every entry a different colour, so that any mix-up shows.
Palette distinct_palette()
{
    // Red alone tells the entries apart, as it equals the index. Blue wraps at 256: entry 40 is {
    // 40, 215, 24 }, since 280 - 256 = 24.
    Palette palette;
    for (int i = 0; i < palette_entries; ++i)
        palette[static_cast<std::size_t>(i)]
            = { static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7) };
    return palette;
}

// One step as the boot screen takes it, written out as the rule says.
Palette one_step(Palette const& palette, std::uint32_t first)
{
    // Reads from the old palette and writes to the copy, so no colour is overwritten before it is
    // moved. The colour at first wraps round to entry 255. With first at 255 the loop does not run
    // and the palette stays as it was. first must not exceed 255, as it is used as an index.
    Palette next = palette;
    for (std::uint32_t entry = first; entry < 255; ++entry)
        next[entry] = palette[entry + 1];
    next[255] = palette[first];
    return next;
}

// Compares the palette computed directly for a count of steps with one reached by taking the steps
// singly. The starts include 254, where two colours swap, and 255, where a range of one entry
// never changes.
TEST(PaletteCycle, EachStepMovesEveryColourOfTheRangeOneEntryDown)
{
    Palette const start = distinct_palette();
    for (std::uint32_t first : { 236u, 1u, 128u, 254u, 255u }) {
        SCOPED_TRACE("first " + std::to_string(first));
        Palette expected = start;
        // Three full periods and one step more: for 236 the period is 20, so counts 0 to 61 are
        // tried. The comparison comes before the step, so count 0 must give back the starting
        // palette.
        for (std::uint64_t steps = 0; steps <= 3 * (256 - first) + 1; ++steps) {
            ASSERT_EQ(cycle_palette(start, first, steps), expected) << "after " << steps << " steps";
            expected = one_step(expected, first);
        }
    }
    // A period of 20 steps for the last twenty, so any count of steps wraps.
    EXPECT_EQ(cycle_palette(start, 236, 20ull * 1'000'000'007ull + 3), cycle_palette(start, 236, 3));
}

// Entry 0 as a start means no cycle, not a cycle of the whole palette; 256 is the first value past
// the last entry, 255.
TEST(PaletteCycle, NothingCyclesFromEntryZeroOrFromPastThePalette)
{
    Palette const start = distinct_palette();
    for (std::uint32_t first : { 0u, 256u, 100000u })
        EXPECT_EQ(cycle_palette(start, first, 5), start) << "first " << first;
}

// Each row is shifted by three entries against the one before: pixel (0, 0) has entry 0 and pixel
// (0, 1) has entry 3. Rows drawn in the wrong order therefore give wrong colours.
Logo striped_logo(std::uint32_t cycle_start)
{
    Logo logo;
    logo.palette = distinct_palette();
    // Columns through every entry, so that each entry's colour shows.
    for (int y = 0; y < logo_height; ++y)
        for (int x = 0; x < logo_width; ++x)
            logo.pixels[static_cast<std::size_t>(y) * logo_width + static_cast<std::size_t>(x)]
                = static_cast<std::uint8_t>((x + y * 3) % 256);
    logo.cycle_start = cycle_start;
    return logo;
}

// Looks up each pixel's entry in the given palette and compares red, green and blue with the
// frame; the fourth byte is not compared. The size is asserted first because the loops index the
// frame by the logo's size. A failed assertion leaves only this function, not the test that called
// it.
void expect_frame(vcl::PixelImage const& frame, Logo const& logo, Palette const& palette)
{
    ASSERT_EQ(frame.width, logo_width);
    ASSERT_EQ(frame.height, logo_height);
    int wrong = 0;
    for (int y = 0; y < logo_height; ++y) {
        for (int x = 0; x < logo_width; ++x) {
            std::size_t const pixel = static_cast<std::size_t>(y) * logo_width + static_cast<std::size_t>(x);
            Rgb const want = palette[logo.pixels[pixel]];
            Rgb const got { frame.rgba[pixel * 4], frame.rgba[pixel * 4 + 1], frame.rgba[pixel * 4 + 2] };
            // Each wrong pixel is counted, but only the first three are reported, so a wholly
            // wrong frame does not flood the output.
            if (got != want && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") of entry " << int { logo.pixels[pixel] };
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Takes the whole path: the logo is encoded to a file, read back and drawn. The expected palette
// comes from cycle_palette, which the first test checks against single steps.
TEST(PaletteCycle, TheFrameAfterNStepsIsThePixelsInTheCycledPalette)
{
    for (std::uint32_t first : { 236u, 16u }) {
        Logo const logo = striped_logo(first);
        auto const cycling = CyclingLogo::from_file(encode_logo(logo));
        ASSERT_TRUE(cycling.has_value());
        EXPECT_TRUE(cycling->animates());
        EXPECT_EQ(cycling->first_entry(), first);
        EXPECT_EQ(cycling->last_entry(), 255u);
        EXPECT_EQ(cycling->period(), 256 - first);
        // Counts around the wraps: 19 and 20 lie just before and at the period of 20 for entry
        // 236, and 241 is one past the period of 240 for entry 16.
        for (std::uint64_t steps : { 0ull, 1ull, 7ull, 19ull, 20ull, 241ull, 1000003ull }) {
            SCOPED_TRACE("first " + std::to_string(first) + ", " + std::to_string(steps) + " steps");
            expect_frame(cycling->frame(steps), logo, cycle_palette(logo.palette, first, steps));
        }
    }
}

TEST(PaletteCycle, AStillLogoDrawsTheSameFrameAtEveryStep)
{
    Logo const logo = striped_logo(0);
    auto const cycling = CyclingLogo::from_file(encode_logo(logo));
    ASSERT_TRUE(cycling.has_value());
    EXPECT_FALSE(cycling->animates());
    // A still logo has a period of 1, not 0: its single frame repeats at each step.
    EXPECT_EQ(cycling->period(), 1u);
    for (std::uint64_t steps : { 0ull, 1ull, 13ull })
        expect_frame(cycling->frame(steps), logo, logo.palette);
}

TEST(PaletteCycle, CyclesOnlyTheEntriesAShortColourTableHolds)
{
    // A 64-colour table whose field names entry 60: entries 60 to 63 cycle.
    std::vector<vcl::testing::Colour> palette;
    for (int i = 0; i < 64; ++i)
        palette.push_back({ static_cast<std::uint8_t>(i * 4), 0, 0 });
    vcl::testing::BitmapLayout layout;
    layout.width = 64;
    layout.height = 2;
    Bytes file = vcl::testing::build_indexed_bitmap(layout, palette, [](int x, int) { return static_cast<std::uint8_t>(x); });
    // The cycle field is patched into the finished file, as the layout is not given one.
    win32::write_le32(file, cycle_field_offset, 60);
    auto const cycling = CyclingLogo::from_file(file);
    ASSERT_TRUE(cycling.has_value());
    EXPECT_EQ(cycling->first_entry(), 60u);
    EXPECT_EQ(cycling->last_entry(), 63u);
    vcl::PixelImage const frame = cycling->frame(1);
    for (int x = 0; x < 64; ++x) {
        // After one step a column of the range shows the next entry's colour: column 60 shows
        // entry 61, and column 63 wraps to 60 because (63 - 60 + 1) % 4 is 0. Columns below 60
        // stay.
        int const shown = x < 60 ? x : 60 + (x - 60 + 1) % 4;
        EXPECT_EQ(frame.rgba[static_cast<std::size_t>(x) * 4], shown * 4) << "column " << x;
    }

    // A field past the table's end moves nothing.
    win32::write_le32(file, cycle_field_offset, 64);
    auto const still = CyclingLogo::from_file(file);
    ASSERT_TRUE(still.has_value());
    EXPECT_FALSE(still->animates());
}

TEST(PaletteCycle, PixelDataThatStartsEarlyCutsTheCyclingTableShort)
{
    // The header implies 256 colours, but the pixels start after 16: only
    // entries 8 to 15 are colours, and the bytes after them are pixels.
    std::vector<vcl::testing::Colour> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back({ 0, static_cast<std::uint8_t>(i * 16), 0 });
    vcl::testing::BitmapLayout layout;
    layout.width = 16;
    layout.height = 1;
    Bytes file = vcl::testing::build_indexed_bitmap(layout, palette, [](int x, int) { return static_cast<std::uint8_t>(x); });
    // A colour count of 0 in the header stands for the full table of the depth, 256 at 8 bits. The
    // pixel offset is left alone, so it still points just after the 16 colours.
    win32::write_le32(file, 46, 0);
    win32::write_le32(file, cycle_field_offset, 8);
    auto const cycling = CyclingLogo::from_file(file);
    ASSERT_TRUE(cycling.has_value());
    EXPECT_EQ(cycling->last_entry(), 15u);
    for (std::uint64_t steps : { 0ull, 1ull, 3ull, 9ull }) {
        vcl::PixelImage const frame = cycling->frame(steps);
        ASSERT_EQ(frame.width, 16);
        for (int x = 0; x < 16; ++x) {
            // Eight entries cycle, so step 9 looks like step 1. Column 15 after one step shows
            // entry 8, as (15 - 8 + 1) % 8 is 0. Had the cycle run on past entry 15, pixel bytes
            // would show up as colours here.
            int const shown = x < 8 ? x : 8 + static_cast<int>((x - 8 + steps) % 8);
            // The palette varies in green only, hence the second byte of each pixel.
            EXPECT_EQ(frame.rgba[static_cast<std::size_t>(x) * 4 + 1], shown * 16)
                << "column " << x << " after " << steps << " steps";
        }
    }
}

// A file that cannot be drawn gives an empty result: a logo cut to its first 2000 bytes, another
// image format, and no bytes at all.
TEST(PaletteCycle, RefusesWhatTheDecoderCannotDraw)
{
    Bytes logo = encode_logo(striped_logo(236));
    EXPECT_FALSE(CyclingLogo::from_file(Bytes(logo.begin(), logo.begin() + 2000)).has_value());
    EXPECT_FALSE(CyclingLogo::from_file(Bytes { 'G', 'I', 'F', '8', '9', 'a' }).has_value());
    EXPECT_FALSE(CyclingLogo::from_file(Bytes {}).has_value());
}

}
