// SPDX-License-Identifier: GPL-3.0-or-later
// Making logos from PNG, JPEG and bitmap pictures the tests draw: the file's
// form, the band's entries, the picture's shape on the boot screen, the
// border, the colours, and the main window's picture object loading it.
#include "logo/MakeLogo.h"
#include "quorvane-logo/LogoWriter.h"
#include "quorvane-logo/PictureReader.h"
#include "quorvane-logo/testing/PictureFiles.h"
#include "quorvane-logo/tests/TestFiles.h"

#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace {

using namespace companion;
using namespace logo;
using companion::testing::Bytes;
using companion::testing::ScratchFolder;
using companion::testing::u16_at;
using companion::testing::u32_at;

enum class Format { Png, PngAlpha, PngGrey, PngGreyAlpha, Jpeg, Gif, Bitmap };

char const* format_name(Format format)
{
    switch (format) {
    case Format::Png:
        return "PNG";
    case Format::PngAlpha:
        return "PNG with alpha";
    case Format::PngGrey:
        return "grey PNG";
    case Format::PngGreyAlpha:
        return "grey PNG with alpha";
    case Format::Jpeg:
        return "JPEG";
    case Format::Gif:
        return "GIF";
    case Format::Bitmap:
        return "24-bit BMP";
    }
    return "?";
}

using Painter = std::function<std::array<std::uint8_t, 4>(int x, int y)>;

vcl::PixelImage paint(int width, int height, Painter const& painter)
{
    vcl::PixelImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::uint8_t channel : painter(x, y))
                image.rgba.push_back(channel);
    return image;
}

std::string write_picture(ScratchFolder const& folder, vcl::PixelImage const& image, Format format)
{
    switch (format) {
    case Format::Png:
    case Format::PngAlpha:
    case Format::PngGrey:
    case Format::PngGreyAlpha: {
        using companion::testing::PngColours;
        std::string const path = folder.file("picture.png");
        PngColours const colours = format == Format::Png ? PngColours::Rgb
            : format == Format::PngAlpha                 ? PngColours::Rgba
            : format == Format::PngGrey                  ? PngColours::Grey
                                                         : PngColours::GreyAlpha;
        companion::testing::write_png(path, image, colours);
        return path;
    }
    case Format::Gif: {
        std::string const path = folder.file("picture.gif");
        companion::testing::write_gif(path, image);
        return path;
    }
    case Format::Jpeg: {
        std::string const path = folder.file("picture.jpg");
        companion::testing::write_jpeg(path, image, 95);
        return path;
    }
    case Format::Bitmap: {
        std::string const path = folder.file("picture.bmp");
        vcl::testing::BitmapLayout layout;
        layout.width = image.width;
        layout.height = image.height;
        layout.bit_count = 24;
        companion::testing::write_bytes(path, vcl::testing::build_direct_bitmap(layout, [&](int x, int y) {
            std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
            return vcl::testing::Colour { image.rgba[at], image.rgba[at + 1], image.rgba[at + 2] };
        }));
        return path;
    }
    }
    return {};
}

// The logo a picture file gives, written to disk and read back, as the
// command does it.
Bytes make_logo_file(ScratchFolder const& folder, std::string const& picture_path, MakeOptions const& options)
{
    std::string const out = folder.file("logo.bmp");
    write_file_atomically(out, encode_logo(make_logo(read_picture(picture_path), options)));
    return companion::testing::read_bytes(out);
}

// The palette index of a logo file's pixel, x from the left, y from the top.
std::uint8_t index_at(Bytes const& file, int x, int y)
{
    return file.at(pixel_data_offset + static_cast<std::size_t>(logo_height - 1 - y) * logo_width + static_cast<std::size_t>(x));
}

Rgb colour_at(Bytes const& file, int x, int y)
{
    std::size_t const entry = colour_table_offset + 4 * std::size_t { index_at(file, x, y) };
    return { file.at(entry + 2), file.at(entry + 1), file.at(entry) };
}

void expect_logo_form(Bytes const& file, std::uint32_t cycle_start)
{
    ASSERT_EQ(file.size(), logo_file_size);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32_at(file, 2), logo_file_size) << "file size field";
    EXPECT_EQ(u32_at(file, 10), 1078u) << "pixel data offset";
    EXPECT_EQ(u32_at(file, 14), 40u) << "info header size";
    EXPECT_EQ(u32_at(file, 18), 320u) << "width";
    EXPECT_EQ(u32_at(file, 22), 400u) << "height (bottom row first)";
    EXPECT_EQ(u16_at(file, 26), 1u) << "planes";
    EXPECT_EQ(u16_at(file, 28), 8u) << "bits a pixel";
    EXPECT_EQ(u32_at(file, 30), 0u) << "compression";
    std::uint32_t const colours_used = u32_at(file, 46);
    EXPECT_TRUE(colours_used == 0 || colours_used == 256) << "colours used " << colours_used;
    EXPECT_EQ(u32_at(file, 50), cycle_start) << "important colours";
}

// A picture of every kind of content a photo has: a gradient with a
// distinct colour in each corner, so that colours, cropping and borders
// show, over a black-to-white ramp.
Painter corners(bool with_transparency)
{
    return [with_transparency](int x, int y) -> std::array<std::uint8_t, 4> {
        auto const r = static_cast<std::uint8_t>(x * 255 / 199 % 256);
        auto const g = static_cast<std::uint8_t>(y * 255 / 149 % 256);
        std::uint8_t const alpha = with_transparency ? static_cast<std::uint8_t>(x % 2 ? 255 : 128) : 255;
        return { r, g, 128, alpha };
    };
}

struct MakeCase {
    Format format;
    int width;
    int height;
    Framing framing;
    bool band;
};

std::string describe(MakeCase const& c)
{
    return std::string(format_name(c.format)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height)
        + (c.framing == Framing::Fit ? " --fit" : " --fill") + (c.band ? " --band" : "");
}

TEST(MakeLogo, WritesA320By400LogoOf256ColoursFromPicturesOfEveryKindAndShape)
{
    MakeCase const cases[] = {
        { Format::Png, 200, 150, Framing::Fit, false },
        { Format::Png, 200, 150, Framing::Fill, true },
        { Format::PngAlpha, 90, 300, Framing::Fit, true },
        { Format::PngAlpha, 640, 200, Framing::Fill, false },
        { Format::Jpeg, 1024, 768, Framing::Fit, true },
        { Format::Jpeg, 37, 61, Framing::Fill, false },
        { Format::PngGrey, 150, 150, Framing::Fit, true },
        { Format::PngGreyAlpha, 400, 100, Framing::Fill, true },
        { Format::Gif, 130, 70, Framing::Fit, true },
        { Format::Gif, 64, 200, Framing::Fill, false },
        { Format::Bitmap, 320, 400, Framing::Fit, false },
        { Format::Bitmap, 500, 120, Framing::Fit, true },
    };
    for (MakeCase const& c : cases) {
        SCOPED_TRACE(describe(c));
        ScratchFolder folder;
        bool const alpha = c.format == Format::PngAlpha || c.format == Format::PngGreyAlpha;
        std::string const picture = write_picture(folder, paint(c.width, c.height, corners(alpha)), c.format);
        Bytes const file = make_logo_file(folder, picture, { c.framing, c.band });
        expect_logo_form(file, c.band ? 236u : 0u);
        if (::testing::Test::HasFailure())
            return;

        // The band's rows use the cycling entries only, and the picture
        // above it none of them: otherwise the picture would flicker as
        // the band moves.
        int const picture_rows = c.band ? logo_height - 16 : logo_height;
        int cycling_in_picture = 0, still_in_band = 0;
        std::set<int> band_entries_seen;
        for (int y = 0; y < logo_height; ++y) {
            for (int x = 0; x < logo_width; ++x) {
                int const index = index_at(file, x, y);
                if (y < picture_rows)
                    cycling_in_picture += c.band && index >= 236;
                else if (index < 236)
                    ++still_in_band;
                else
                    band_entries_seen.insert(index);
            }
        }
        EXPECT_EQ(cycling_in_picture, 0) << "picture pixels in entries 236 to 255";
        EXPECT_EQ(still_in_band, 0) << "band pixels outside entries 236 to 255";
        if (c.band) {
            EXPECT_EQ(band_entries_seen.size(), 20u) << "the band shows all twenty of its colours";
        }

        // The decoder draws it as the table and indices say.
        auto const decoded = vcl::decode_bitmap(std::span<std::uint8_t const>(file).subspan(14));
        ASSERT_TRUE(decoded.has_value());
        Rgb const corner = colour_at(file, 0, 0);
        EXPECT_EQ(decoded->rgba[0], corner.red);
        EXPECT_EQ(decoded->rgba[1], corner.green);
        EXPECT_EQ(decoded->rgba[2], corner.blue);
    }
}

TEST(MakeLogo, TheMainWindowsPictureObjectLoadsTheLogoAndSavesItUnchanged)
{
    ScratchFolder folder;
    std::string const picture = write_picture(folder, companion::testing::draw_photo(300, 200), Format::Png);
    for (bool band : { false, true }) {
        SCOPED_TRACE(band ? "with a band" : "without a band");
        Bytes const file = make_logo_file(folder, picture, { Framing::Fit, band });

        win32::TempDrives drives;
        win32::TempDrives::write_file(drives.host_path('c', "logos/new.bmp"), std::string(file.begin(), file.end()));
        vcl::TPicture loaded;
        ASSERT_NO_THROW(loaded.LoadFromFile("c:\\logos\\new.bmp"));
        ASSERT_EQ(loaded.Kind(), vcl::GraphicKind::Bitmap);
        ASSERT_NE(loaded.Pixels(), nullptr) << "the preview would draw nothing";
        EXPECT_EQ(loaded.Pixels()->width, 320);
        EXPECT_EQ(loaded.Pixels()->height, 400);
        ASSERT_NO_THROW(loaded.SaveToFile("c:\\logo.sys"));
        std::string const saved = win32::TempDrives::read_file(drives.host_path('c', "logo.sys"));
        EXPECT_TRUE(saved == std::string(file.begin(), file.end())) << "the saved logo differs from the made one";
    }
}

// The share of a row's (or column's) pixels lighter than mid-grey.
int light_pixels_in_row(Bytes const& file, int y)
{
    int count = 0;
    for (int x = 0; x < logo_width; ++x) {
        Rgb const c = colour_at(file, x, y);
        count += c.red + c.green + c.blue > 3 * 128;
    }
    return count;
}

int light_pixels_in_column(Bytes const& file, int x, int rows)
{
    int count = 0;
    for (int y = 0; y < rows; ++y) {
        Rgb const c = colour_at(file, x, y);
        count += c.red + c.green + c.blue > 3 * 128;
    }
    return count;
}

// A white disc on black keeps its round shape on the 4:3 screen, where a
// stored pixel is 5/3 as wide as tall: stored, it is 3/5 as wide as tall.
TEST(MakeLogo, KeepsThePicturesShapeOnTheBootScreen)
{
    struct ShapeCase {
        int width, height;
        Framing framing;
        bool band;
    };
    ShapeCase const cases[] = {
        { 400, 400, Framing::Fit, false },
        { 300, 500, Framing::Fit, true },
        { 900, 300, Framing::Fit, false },
        { 900, 300, Framing::Fill, false },
        { 240, 600, Framing::Fill, true },
        // Photos far larger than the logo, which are shrunk in two stages.
        { 1600, 1200, Framing::Fit, false },
        { 1300, 2100, Framing::Fill, true },
    };
    for (ShapeCase const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.framing == Framing::Fit ? " fit" : " fill") + (c.band ? " band" : ""));
        // Small enough to stay whole when fill cuts the picture.
        double const radius = std::min(c.width, c.height) * 0.25;
        ScratchFolder folder;
        std::string const picture = write_picture(folder, paint(c.width, c.height, [&](int x, int y) -> std::array<std::uint8_t, 4> {
            double const dx = x + 0.5 - c.width / 2.0, dy = y + 0.5 - c.height / 2.0;
            std::uint8_t const v = dx * dx + dy * dy < radius * radius ? 255 : 0;
            return { v, v, v, 255 };
        }), Format::Png);
        Bytes const file = make_logo_file(folder, picture, { c.framing, c.band });
        int const rows = c.band ? logo_height - 16 : logo_height;
        int disc_width = 0, disc_height = 0;
        for (int y = 0; y < rows; ++y)
            disc_height += light_pixels_in_row(file, y) > 0;
        for (int x = 0; x < logo_width; ++x)
            disc_width += light_pixels_in_column(file, x, rows) > 0;
        ASSERT_GT(disc_height, 20);
        EXPECT_NEAR(static_cast<double>(disc_width) / disc_height, 0.6, 0.04)
            << "disc " << disc_width << " x " << disc_height << " stored pixels";
    }
}

// Fit puts the picture's edges where the screen puts them, to the fraction
// of a pixel: a 16:10 picture spans stored rows 33.33 to 366.67, so rows 33
// and 366 are two thirds picture and a third border; a picture of 1:7
// spans columns 142.86 to 177.14. A white picture on black shows it.
TEST(MakeLogo, FitPlacesThePictureToTheFractionOfAPixel)
{
    struct Placement {
        int width, height;
        bool across; // the edges are columns, not rows
        int first, last; // the first and last stored pixels it touches
        double first_cover, last_cover;
    };
    for (Placement const& c : { Placement { 1600, 1000, false, 33, 366, 2 / 3.0, 2 / 3.0 },
             Placement { 100, 700, true, 142, 177, 1 / 7.0, 1 / 7.0 } }) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        vcl::PixelImage const white = paint(c.width, c.height, [](int, int) { return std::array<std::uint8_t, 4> { 255, 255, 255, 255 }; });
        vcl::PixelImage const laid = lay_out_picture(white, Framing::Fit, logo_width, logo_height, Border::Black);
        auto level = [&](int i) {
            int const x = c.across ? i : logo_width / 2;
            int const y = c.across ? logo_height / 2 : i;
            return static_cast<int>(laid.rgba[(static_cast<std::size_t>(y) * logo_width + static_cast<std::size_t>(x)) * 4]);
        };
        EXPECT_EQ(level(c.first - 1), 0);
        EXPECT_NEAR(level(c.first), 255 * c.first_cover, 1.5);
        EXPECT_EQ(level(c.first + 1), 255);
        EXPECT_EQ(level(c.last - 1), 255);
        EXPECT_NEAR(level(c.last), 255 * c.last_cover, 1.5);
        EXPECT_EQ(level(c.last + 1), 0);
    }
}

// Fit shows all of a picture wider than the screen, centred, and fill cuts
// its sides instead.
TEST(MakeLogo, FitShowsAllOfThePictureAndFillCropsTheSides)
{
    // 3:1, with top rows green on the left half and cyan on the right, a
    // yellow bottom row, red at the far left and blue at the far right,
    // grey in between.
    int const width = 600, height = 200;
    Painter const picture = [&](int x, int y) -> std::array<std::uint8_t, 4> {
        if (y < 10)
            return x < width / 2 ? std::array<std::uint8_t, 4> { 0, 200, 0, 255 } : std::array<std::uint8_t, 4> { 0, 200, 200, 255 };
        if (y >= height - 10)
            return { 230, 230, 0, 255 };
        if (x < 40)
            return { 220, 0, 0, 255 };
        if (x >= width - 40)
            return { 0, 0, 220, 255 };
        return { 128, 128, 128, 255 };
    };
    ScratchFolder folder;
    std::string const path = write_picture(folder, paint(width, height, picture), Format::Png);

    Bytes const fit = make_logo_file(folder, path, { Framing::Fit, false });
    // The picture shows 4 / 3 wide by 4 / 9 tall on the 4:3 screen: 178
    // stored rows, centred, rows 111 to 288.
    auto near = [](Rgb a, Rgb b) {
        return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) < 40;
    };
    EXPECT_TRUE(near(colour_at(fit, 40, 114), { 0, 200, 0 })) << "the top edge's green";
    EXPECT_TRUE(near(colour_at(fit, 280, 114), { 0, 200, 200 })) << "and its cyan";
    EXPECT_TRUE(near(colour_at(fit, 160, 285), { 230, 230, 0 })) << "the bottom edge's yellow";
    EXPECT_TRUE(near(colour_at(fit, 2, 200), { 220, 0, 0 })) << "the left edge is all there";
    EXPECT_TRUE(near(colour_at(fit, 317, 200), { 0, 0, 220 })) << "the right edge is all there";
    int grey_rows = 0;
    for (int y = 0; y < logo_height; ++y)
        grey_rows += near(colour_at(fit, 160, y), { 128, 128, 128 });
    EXPECT_NEAR(grey_rows, 178 * 180 / 200, 4) << "rows of the picture's grey middle";

    Bytes const fill = make_logo_file(folder, path, { Framing::Fill, false });
    EXPECT_TRUE(near(colour_at(fill, 100, 2), { 0, 200, 0 })) << "the top edge is at the top";
    EXPECT_TRUE(near(colour_at(fill, 160, 397), { 230, 230, 0 })) << "the bottom edge is at the bottom";
    EXPECT_TRUE(near(colour_at(fill, 2, 200), { 128, 128, 128 })) << "the red left edge is cut";
    EXPECT_TRUE(near(colour_at(fill, 317, 200), { 128, 128, 128 })) << "the blue right edge is cut";
}

// The border of a fit: black, or the picture blurred and darkened, which
// takes its colours (reddish beside the red half of a picture, bluish
// beside the blue half) but none of its detail: a bright rim that touches
// the picture's edge, as an icon's does, never draws a bar across it.
TEST(MakeLogo, TheBorderIsBlackOrTheBlurredPictureAndNothingStreaks)
{
    // A tall picture, 1:3, left half red, right half blue, and a white rim
    // three pixels wide all round.
    int const width = 200, height = 600;
    Painter const picture = [&](int x, int y) -> std::array<std::uint8_t, 4> {
        if (x < 3 || y < 3 || x >= width - 3 || y >= height - 3)
            return { 255, 255, 255, 255 };
        return x < width / 2 ? std::array<std::uint8_t, 4> { 200, 30, 30, 255 } : std::array<std::uint8_t, 4> { 30, 30, 200, 255 };
    };
    ScratchFolder folder;
    std::string const path = write_picture(folder, paint(width, height, picture), Format::Png);
    // The picture shows a quarter of the 4:3 screen's width: 80 stored
    // columns, 120 to 199; the borders are columns 0 to 119 and 200 to 319.
    struct Column {
        int x;
        char const* where;
    };
    Column const border_columns[] = { { 0, "far left" }, { 60, "left" }, { 118, "beside the left rim" },
        { 201, "beside the right rim" }, { 260, "right" }, { 319, "far right" } };

    for (Border const border : { Border::Blurred, Border::Black }) {
        SCOPED_TRACE(border == Border::Blurred ? "blurred" : "black");
        MakeOptions options;
        options.border = border;
        Bytes const fit = make_logo_file(folder, path, options);
        for (Column const& column : border_columns) {
            SCOPED_TRACE(column.where);
            int brightest = 0, reddish = 0, bluish = 0;
            for (int y = 0; y < logo_height; ++y) {
                Rgb const c = colour_at(fit, column.x, y);
                brightest = std::max({ brightest, int { c.red }, int { c.green }, int { c.blue } });
                reddish += c.red > c.blue + 10;
                bluish += c.blue > c.red + 10;
            }
            if (border == Border::Black) {
                EXPECT_LE(brightest, 6);
                continue;
            }
            EXPECT_LE(brightest, 128) << "the border is darkened, and the white rim does not streak";
            if (column.x < logo_width / 2)
                EXPECT_GT(reddish, logo_height * 9 / 10);
            else
                EXPECT_GT(bluish, logo_height * 9 / 10);
        }
        EXPECT_TRUE(colour_at(fit, 120, 200).red > 230 && colour_at(fit, 120, 200).blue > 230) << "the rim is in the picture";
    }
}

// The logo looks like the picture: the dithered palette stays close to the
// laid-out picture's colours, averaged over small blocks as the eye sees it,
// and transparent parts come out black.
TEST(MakeLogo, ColoursStayCloseToThePictureAndTransparencyTurnsBlack)
{
    ScratchFolder folder;
    vcl::PixelImage photo = companion::testing::draw_photo(480, 400);
    // The left quarter fully transparent.
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width / 4; ++x)
            photo.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(photo.width) + static_cast<std::size_t>(x)) * 4 + 3] = 0;
    std::string const path = write_picture(folder, photo, Format::PngAlpha);
    Bytes const file = make_logo_file(folder, path, { Framing::Fill, false });
    vcl::PixelImage const wanted = lay_out_picture(read_picture(path), Framing::Fill, logo_width, logo_height);

    // Per pixel, a palette of many well-chosen colours stays close too.
    double pixel_error = 0;
    std::set<int> entries_used;
    for (int y = 0; y < logo_height; ++y) {
        for (int x = 0; x < logo_width; ++x) {
            entries_used.insert(index_at(file, x, y));
            Rgb const c = colour_at(file, x, y);
            std::size_t const at = (static_cast<std::size_t>(y) * logo_width + static_cast<std::size_t>(x)) * 4;
            pixel_error += std::abs(c.red - wanted.rgba[at]) + std::abs(c.green - wanted.rgba[at + 1])
                + std::abs(c.blue - wanted.rgba[at + 2]);
        }
    }
    EXPECT_LT(pixel_error / (logo_width * logo_height * 3), 1.5) << "mean error a channel and pixel";
    EXPECT_GT(entries_used.size(), 200u) << "palette entries in use";

    double total_error = 0;
    int blocks = 0;
    for (int by = 0; by < logo_height; by += 4) {
        for (int bx = 0; bx < logo_width; bx += 4) {
            std::array<double, 3> made {}, want {};
            for (int y = by; y < by + 4; ++y) {
                for (int x = bx; x < bx + 4; ++x) {
                    Rgb const c = colour_at(file, x, y);
                    made[0] += c.red, made[1] += c.green, made[2] += c.blue;
                    std::size_t const at = (static_cast<std::size_t>(y) * logo_width + static_cast<std::size_t>(x)) * 4;
                    for (std::size_t i = 0; i < 3; ++i)
                        want[i] += wanted.rgba[at + i];
                }
            }
            for (std::size_t i = 0; i < 3; ++i)
                total_error += std::abs(made[i] - want[i]) / 16;
            ++blocks;
        }
    }
    EXPECT_LT(total_error / (blocks * 3), 1.0) << "mean error a channel over 4 x 4 blocks";

    // The transparent quarter of the picture, which fill stretches over
    // the left part of the logo.
    for (int y = 0; y < logo_height; y += 37) {
        Rgb const c = colour_at(file, 10, y);
        EXPECT_LT(c.red + c.green + c.blue, 12) << "row " << y;
    }
}

// Each reader gives the picture's own pixels: exactly for the lossless
// kinds, closely for JPEG; grey as three equal channels; what is partly
// transparent laid over black.
TEST(MakeLogo, ReadsEachKindOfPictureAsItsPixels)
{
    // Colours of the 6 x 6 x 6 cube, so that a GIF holds them exactly, in
    // blocks of 8 x 8, so that JPEG keeps them well; alpha by column.
    int const width = 48, height = 32;
    Painter const painter = [](int x, int y) -> std::array<std::uint8_t, 4> {
        int const block = x / 8 + y / 8 * 6;
        return { static_cast<std::uint8_t>(block % 6 * 51), static_cast<std::uint8_t>(block / 6 % 6 * 51),
            static_cast<std::uint8_t>((5 - block % 6) * 51), static_cast<std::uint8_t>(x < 24 ? 255 : 102) };
    };
    vcl::PixelImage const picture = paint(width, height, painter);
    struct ReadCase {
        Format format;
        int tolerance;
        bool grey;
        bool alpha;
    };
    ReadCase const cases[] = {
        { Format::Png, 0, false, false },
        { Format::PngAlpha, 1, false, true },
        { Format::PngGrey, 0, true, false },
        { Format::PngGreyAlpha, 1, true, true },
        { Format::Gif, 0, false, false },
        { Format::Bitmap, 0, false, false },
        { Format::Jpeg, 12, false, false },
    };
    for (ReadCase const& c : cases) {
        SCOPED_TRACE(format_name(c.format));
        ScratchFolder folder;
        vcl::PixelImage const read = read_picture(write_picture(folder, picture, c.format));
        ASSERT_EQ(read.width, width);
        ASSERT_EQ(read.height, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Inside a block, away from the edges JPEG blurs.
                if (c.format == Format::Jpeg && (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7))
                    continue;
                auto const source = painter(x, y);
                std::size_t const at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    int want = c.grey ? source[0] : source[channel];
                    if (c.alpha)
                        want = want * source[3] / 255;
                    if (std::abs(read.rgba[at + channel] - want) > c.tolerance && ++wrong <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << channel << ": "
                                      << int { read.rgba[at + channel] } << ", not " << want;
                }
                if (read.rgba[at + 3] != 255 && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not opaque";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MakeLogo, RefusesWhatIsNotAPicture)
{
    ScratchFolder folder;
    struct Refusal {
        char const* name;
        std::string bytes;
    };
    Refusal const refusals[] = {
        { "empty", "" },
        { "text", "just some words\n" },
        { "cut PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) },
        { "cut bitmap", "BM\x10\0\0\0" },
    };
    for (Refusal const& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        std::string const path = folder.file("picture");
        companion::testing::write_bytes(path, Bytes(refusal.bytes.begin(), refusal.bytes.end()));
        EXPECT_THROW(read_picture(path), PictureError);
    }
    EXPECT_THROW(read_picture(folder.file("missing.png")), PictureError);
    EXPECT_THROW(read_picture(folder.file("")), PictureError) << "a folder";
}

// A few bytes may claim a picture that would need gigabytes; the reader
// refuses it from its header, before the library makes room for it.
TEST(MakeLogo, RefusesAPictureThatClaimsAHugeSize)
{
    struct Claim {
        char const* name;
        Bytes bytes;
    };
    Claim const claims[] = {
        { "PNG of 100000 x 100000",
            { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 1,
                0x86, 0xA0, 8, 6, 0, 0, 0, 0, 0, 0, 0 } },
        { "PNG of 40000 x 10",
            { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x9C, 0x40, 0, 0, 0,
                10, 8, 2, 0, 0, 0, 0, 0, 0, 0 } },
        { "JPEG of 60000 x 60000, behind an APP0 segment",
            { 0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC0, 0, 11, 8, 0xEA, 0x60, 0xEA, 0x60, 1, 1, 0x11, 0 } },
        { "GIF of 65535 x 65535, behind an extension",
            { 'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0, 0, 0, 0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0xFF,
                0xFF, 0xFF, 0xFF, 0 } },
    };
    for (Claim const& claim : claims) {
        SCOPED_TRACE(claim.name);
        ScratchFolder folder;
        std::string const path = folder.file("huge");
        companion::testing::write_bytes(path, claim.bytes);
        try {
            read_picture(path);
            ADD_FAILURE() << "read";
        } catch (PictureError const& error) {
            EXPECT_NE(std::string(error.what()).find("too large a picture"), std::string::npos) << error.what();
        }
    }
}

TEST(MakeLogo, WritingReplacesTheTargetWholeWithTheUsualPermissions)
{
    ScratchFolder folder;
    std::string const out = folder.file("logo.sys");
    companion::testing::write_bytes(out, Bytes(10, 0xAA));
    Logo logo;
    logo.palette[7] = { 1, 2, 3 };
    logo.pixels.assign(logo.pixels.size(), 7);
    write_file_atomically(out, encode_logo(logo));
    Bytes const written = companion::testing::read_bytes(out);
    EXPECT_EQ(written, encode_logo(logo));
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    mode_t const mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);

    EXPECT_THROW(write_file_atomically(folder.file("no-such-folder/logo.sys"), written), std::system_error);

    // A read-only logo stays as it is, and no temporary file is left.
    std::string const kept = folder.file("kept.sys");
    companion::testing::write_bytes(kept, Bytes(10, 0xAA));
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    EXPECT_THROW(write_file_atomically(kept, written), std::system_error);
    EXPECT_EQ(companion::testing::read_bytes(kept), Bytes(10, 0xAA));
    int files = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(folder.file("")))
        ++files;
    EXPECT_EQ(files, 2) << "logo.sys and kept.sys only";
}

}
