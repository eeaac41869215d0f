// Making logos from PNG, JPEG and bitmap pictures the tests draw: the file's
// form, the band's entries, the picture's shape on the boot screen, the
// border, the colours, and the main window's picture object loading it.
#include "quorvane-logo/LogoWriter.h"
#include "quorvane-logo/MakeLogo.h"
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

using namespace logo;
using logo::testing::Bytes;
using logo::testing::ScratchFolder;
using logo::testing::u16_at;
using logo::testing::u32_at;

enum class Format { Png, PngAlpha, Jpeg, Bitmap };

char const* format_name(Format format)
{
    switch (format) {
    case Format::Png:
        return "PNG";
    case Format::PngAlpha:
        return "PNG with alpha";
    case Format::Jpeg:
        return "JPEG";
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
    case Format::PngAlpha: {
        std::string const path = folder.file("picture.png");
        logo::testing::write_png(path, image, format == Format::PngAlpha);
        return path;
    }
    case Format::Jpeg: {
        std::string const path = folder.file("picture.jpg");
        logo::testing::write_jpeg(path, image, 95);
        return path;
    }
    case Format::Bitmap: {
        std::string const path = folder.file("picture.bmp");
        vcl::testing::BitmapLayout layout;
        layout.width = image.width;
        layout.height = image.height;
        layout.bit_count = 24;
        logo::testing::write_bytes(path, vcl::testing::build_direct_bitmap(layout, [&](int x, int y) {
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
    return logo::testing::read_bytes(out);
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
        { Format::Bitmap, 320, 400, Framing::Fit, false },
        { Format::Bitmap, 500, 120, Framing::Fit, true },
    };
    for (MakeCase const& c : cases) {
        SCOPED_TRACE(describe(c));
        ScratchFolder folder;
        std::string const picture = write_picture(folder, paint(c.width, c.height, corners(c.format == Format::PngAlpha)), c.format);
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
    std::string const picture = write_picture(folder, logo::testing::draw_photo(300, 200), Format::Png);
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

// Fit shows all of a picture wider than the screen and fills the space above
// and below with the colour of the picture's top and bottom edges; fill cuts
// its sides instead.
TEST(MakeLogo, FitBordersWithTheEdgeColourAndFillCropsTheSides)
{
    // 3:1, with a green top row, a yellow bottom row, red at the far left
    // and blue at the far right, grey in between.
    int const width = 600, height = 200;
    Painter const picture = [&](int x, int y) -> std::array<std::uint8_t, 4> {
        if (y < 10)
            return { 0, 200, 0, 255 };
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
    // stored rows, centred.
    auto near = [](Rgb a, Rgb b) {
        return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) < 40;
    };
    EXPECT_TRUE(near(colour_at(fit, 160, 5), { 0, 200, 0 })) << "the border above is the top edge's green";
    EXPECT_TRUE(near(colour_at(fit, 160, 394), { 230, 230, 0 })) << "the border below is the bottom edge's yellow";
    EXPECT_TRUE(near(colour_at(fit, 2, 200), { 220, 0, 0 })) << "the left edge is all there";
    EXPECT_TRUE(near(colour_at(fit, 317, 200), { 0, 0, 220 })) << "the right edge is all there";
    int grey_rows = 0;
    for (int y = 0; y < logo_height; ++y)
        grey_rows += near(colour_at(fit, 160, y), { 128, 128, 128 });
    EXPECT_NEAR(grey_rows, 178 * 180 / 200, 4) << "rows of the picture's grey middle";

    Bytes const fill = make_logo_file(folder, path, { Framing::Fill, false });
    EXPECT_TRUE(near(colour_at(fill, 160, 2), { 0, 200, 0 })) << "the top edge is at the top";
    EXPECT_TRUE(near(colour_at(fill, 160, 397), { 230, 230, 0 })) << "the bottom edge is at the bottom";
    EXPECT_TRUE(near(colour_at(fill, 2, 200), { 128, 128, 128 })) << "the red left edge is cut";
    EXPECT_TRUE(near(colour_at(fill, 317, 200), { 128, 128, 128 })) << "the blue right edge is cut";
}

// The logo looks like the picture: the dithered palette stays close to the
// laid-out picture's colours, averaged over small blocks as the eye sees it,
// and transparent parts come out black.
TEST(MakeLogo, ColoursStayCloseToThePictureAndTransparencyTurnsBlack)
{
    ScratchFolder folder;
    vcl::PixelImage photo = logo::testing::draw_photo(480, 400);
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
        logo::testing::write_bytes(path, Bytes(refusal.bytes.begin(), refusal.bytes.end()));
        EXPECT_THROW(read_picture(path), PictureError);
    }
    EXPECT_THROW(read_picture(folder.file("missing.png")), PictureError);
    EXPECT_THROW(read_picture(folder.file("")), PictureError) << "a folder";
}

TEST(MakeLogo, WritingReplacesTheTargetWholeWithTheUsualPermissions)
{
    ScratchFolder folder;
    std::string const out = folder.file("logo.sys");
    logo::testing::write_bytes(out, Bytes(10, 0xAA));
    Logo logo;
    logo.palette[7] = { 1, 2, 3 };
    logo.pixels.assign(logo.pixels.size(), 7);
    write_file_atomically(out, encode_logo(logo));
    Bytes const written = logo::testing::read_bytes(out);
    EXPECT_EQ(written, encode_logo(logo));
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    mode_t const mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);

    EXPECT_THROW(write_file_atomically(folder.file("no-such-folder/logo.sys"), written), std::system_error);
}

}
