// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the desktop's PNG copies of the icon: scaling by whole pixels,
// the PNG files, and the icon theme's folders.
#include "install/IconTheme.h"
#include "install/PngFile.h"
#include "install/ScaledIcon.h"
#include "platform/win32/testing/TempDrives.h"
#include "ui/ApplicationIcon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using win32::TempDrives;

// The PNG file as 8-bit RGBA pixels, or nothing when it cannot be read:
// what a desktop would show of a file the icon writer wrote.
std::optional<vcl::PixelImage> read_png(std::string const& path)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    // Only the header is read here, which fills in the width and height; the pixels wait for the
    // finishing call below.
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    // The format must be set before the buffer is sized: it makes libpng convert whatever the file
    // holds to 8-bit RGBA, and PNG_IMAGE_SIZE counts the bytes from it.
    png.format = PNG_FORMAT_RGBA;
    vcl::PixelImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // A file with a good header may still have broken pixel data, so this step can fail on its
    // own.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}


// Rows lie one after another with no padding, four bytes a pixel: in a picture 12 wide, x 2 and y
// 1 give (12 + 2) * 4 = byte 56. The index is not checked, so x and y must lie inside the picture.
std::array<std::uint8_t, 4> pixel_at(vcl::PixelImage const& image, int x, int y)
{
    auto const at = static_cast<std::size_t>((y * image.width + x) * 4);
    return { image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3] };
}

// 4 by 4 pixels, each of its own colour, with one fully transparent pixel.
vcl::PixelImage four_by_four()
{
    vcl::PixelImage image;
    image.width = image.height = 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The clear pixel, at the top right, is 0, 0, 0x99, 0: it keeps its blue although
            // nothing of it shows, so code that wipes the colour of transparent pixels fails the
            // comparisons below. The others have red 10, 70, 130 or 190 and green 5, 75, 145 or
            // 215 by column and row.
            bool const clear = x == 3 && y == 0;
            auto const r = static_cast<std::uint8_t>(x * 60 + 10);
            auto const g = static_cast<std::uint8_t>(y * 70 + 5);
            image.rgba.insert(image.rgba.end(),
                { clear ? std::uint8_t(0) : r, clear ? std::uint8_t(0) : g, std::uint8_t(0x99),
                    clear ? std::uint8_t(0) : std::uint8_t(0xFF) });
        }
    }
    return image;
}

// One table serves both directions, as the picture and the results are square. At size 6, column 4
// lies over source column 4 * 4 / 6 = 2, rounded down.
TEST(ScaledIcon, EveryPixelIsTheSourcePixelUnderItsTopLeftCorner)
{
    // For each size, which source column (and row) each column of the
    // result shows.
    struct Case {
        int size;
        std::vector<int> from;
    };
    Case const cases[] = {
        { 2, { 0, 2 } }, // half: every second pixel, starting at the first
        { 4, { 0, 1, 2, 3 } },
        { 6, { 0, 0, 1, 2, 2, 3 } }, // one and a half: pixels one and two wide in turn
        { 8, { 0, 0, 1, 1, 2, 2, 3, 3 } },
        { 12, { 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3 } },
    };
    vcl::PixelImage const source = four_by_four();
    for (Case const& c : cases) {
        vcl::PixelImage const scaled = desktop::ScaledIcon(source, c.size);
        ASSERT_EQ(scaled.width, c.size);
        ASSERT_EQ(scaled.height, c.size);
        // The sizes are asserted before the loop because pixel_at would read past the end of a
        // buffer that is too short.
        ASSERT_EQ(scaled.rgba.size(), static_cast<std::size_t>(c.size * c.size * 4));
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                ASSERT_EQ(pixel_at(scaled, x, y), pixel_at(source, c.from[x], c.from[y]))
                    << "size " << c.size << " at " << x << "," << y;
    }
}

// Colours are compared as whole RGBA values, so a blended edge or a changed transparency counts as
// a new colour even where red, green and blue exist in the icon.
TEST(ScaledIcon, TheProgramsIconKeepsItsOwnColoursAtEverySize)
{
    vcl::PixelImage const& icon = ui::ApplicationIcon();
    std::set<std::array<std::uint8_t, 4>> colours;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            colours.insert(pixel_at(icon, x, y));

    for (int const size : desktop::IconSizes) {
        vcl::PixelImage const scaled = desktop::ScaledIcon(icon, size);
        std::set<std::array<std::uint8_t, 4>> used;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                used.insert(pixel_at(scaled, x, y));
        for (auto const& colour : used)
            EXPECT_TRUE(colours.contains(colour)) << "size " << size << " has a colour the icon lacks: "
                                                  << int(colour[0]) << "," << int(colour[1]) << ","
                                                  << int(colour[2]) << "," << int(colour[3]);
        // Whole-pixel scaling by a whole factor loses no colour.
        if (size % icon.width == 0) {
            EXPECT_EQ(used, colours) << "size " << size;
        }
    }
    // At its own size the icon must come back byte for byte, which also needs it to be as high as
    // it is wide.
    EXPECT_EQ(desktop::ScaledIcon(icon, icon.width).rgba, icon.rgba);
}

TEST(PngFile, WritesPixelsThatReadBackTheSameWithTheirTransparency)
{
    TempDrives folder;
    std::string const path = folder.base() + "/icon.png";
    // Each source pixel becomes a 3 by 3 block here, the transparent one included.
    vcl::PixelImage const image = desktop::ScaledIcon(four_by_four(), 12);

    ASSERT_EQ(desktop::WritePng(image, path), "");
    std::string const bytes = TempDrives::read_file(path);
    ASSERT_GE(bytes.size(), 8u);
    // These eight bytes are the signature that begins a PNG file.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));

    auto const read = read_png(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, 12);
    EXPECT_EQ(read->height, 12);
    // The comparison covers the blue under the transparent pixels too.
    EXPECT_EQ(read->rgba, image.rgba);

    // The same pixels give the same bytes: nothing of the time is kept.
    std::string const again = folder.base() + "/again.png";
    ASSERT_EQ(desktop::WritePng(image, again), "");
    EXPECT_EQ(TempDrives::read_file(again), bytes);
}

TEST(PngFile, FailuresAreReported)
{
    TempDrives folder;
    // WritePng makes no folders itself, so a path through one that does not exist has to give a
    // reason instead of an empty string.
    EXPECT_NE(desktop::WritePng(four_by_four(), folder.base() + "/missing/icon.png"), "");

    std::string const not_png = folder.base() + "/icon.png";
    TempDrives::write_file(not_png, "BM not a PNG at all");
    // This file opens but lacks the signature, while the next one cannot be opened at all;
    // read_png gives nothing for both.
    EXPECT_FALSE(read_png(not_png).has_value());
    EXPECT_FALSE(read_png(folder.base() + "/absent.png").has_value());
}

TEST(IconTheme, WritesEverySizeInItsFolder)
{
    TempDrives folder;
    std::string const theme = folder.base() + "/hicolor";
    vcl::PixelImage const& icon = ui::ApplicationIcon();
    ASSERT_EQ(desktop::WriteIconTheme(icon, theme, "quorvane"), "");

    std::vector<std::string> expected_folders;
    for (int const size : desktop::IconSizes) {
        std::string const edge = std::to_string(size);
        expected_folders.push_back(edge + "x" + edge);
        std::string const path = theme + "/" + edge + "x" + edge + "/apps/quorvane.png";
        auto const read = read_png(path);
        ASSERT_TRUE(read.has_value()) << path;
        EXPECT_EQ(read->width, size) << path;
        EXPECT_EQ(read->height, size) << path;
        EXPECT_EQ(read->rgba, desktop::ScaledIcon(icon, size).rgba) << path;
        // The folder must hold the icon and nothing else, so a leftover file of the writer would
        // show here.
        EXPECT_EQ(TempDrives::list_folder(theme + "/" + edge + "x" + edge + "/apps"),
            std::vector<std::string> { "quorvane.png" });
    }
    // IconSizes goes by number but the listing is compared in text order, where "128x128" comes
    // before "16x16".
    std::sort(expected_folders.begin(), expected_folders.end());
    EXPECT_EQ(TempDrives::list_folder(theme), expected_folders);
}

TEST(IconTheme, AFolderThatCannotBeMadeIsNamed)
{
    TempDrives folder;
    std::string const theme = folder.base() + "/hicolor";
    // A plain file in the place of the theme's folder means that no folder can be made below it.
    // The smallest size comes first in IconSizes, so its folder is the one the message has to
    // name.
    TempDrives::write_file(theme, "a file where the theme's folder would go");
    std::string const failure = desktop::WriteIconTheme(ui::ApplicationIcon(), theme, "quorvane");
    EXPECT_NE(failure.find(theme + "/16x16/apps"), std::string::npos) << failure;
}

}
