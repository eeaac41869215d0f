// SPDX-License-Identifier: GPL-3.0-or-later
// The picture readers on pictures the tests make with the libraries made
// for each kind: every form of PNG, GIF and JPEG, bitmaps with the later
// headers, CMYK and YCCK JPEGs, and embedded ICC profiles turned into sRGB.
#include "quorvane-logo/BmpReader.h"
#include "quorvane-logo/FileBytes.h"
#include "quorvane-logo/GifReader.h"
#include "quorvane-logo/JpegReader.h"
#include "quorvane-logo/PictureReader.h"
#include "quorvane-logo/PngReader.h"
#include "quorvane-logo/testing/PictureFiles.h"
#include "quorvane-logo/tests/TestFiles.h"

#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <span>
#include <unistd.h>

namespace {

using namespace companion;
using companion::testing::Bytes;
using Rgba = std::array<int, 4>;
using Painter = std::function<Rgba(int x, int y)>;

// Asks the painter for each pixel, top row first and left to right, and appends its four channels,
// so the rows lie packed with no padding, as pixel_at expects. The tests use the same painters
// twice: here to make the picture that is encoded, and in expect_pixels to say what must be read
// back. Channels must lie in 0 to 255, since the cast would wrap others.
vcl::PixelImage paint(int width, int height, Painter const& painter)
{
    vcl::PixelImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel : painter(x, y))
                image.rgba.push_back(static_cast<std::uint8_t>(channel));
    return image;
}

Rgba pixel_at(vcl::PixelImage const& image, int x, int y)
{
    // Four bytes a pixel, so in a picture 48 wide pixel (2, 1) starts at (1 * 48 + 2) * 4 = 200.
    // The position is not checked; expect_pixels checks the size of the data first.
    std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
    return { image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3] };
}

std::string describe(Rgba const& pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ", "
        + std::to_string(pixel[3]) + ")";
}

// Compares every pixel that `counts` picks with what `wanted` says, each
// channel within `tolerance`; the colour of a fully transparent pixel is
// not compared. Reports the first few that differ.
void expect_pixels(vcl::PixelImage const& read, int width, int height, Painter const& wanted, int tolerance,
    std::function<bool(int, int)> const& counts = [](int, int) { return true; })
{
    // A failed ASSERT leaves only this function, and the caller goes on with its next case. These
    // three must come before the loop, because pixel_at would read out of range in a picture of
    // another size.
    ASSERT_EQ(read.width, width);
    ASSERT_EQ(read.height, height);
    ASSERT_EQ(read.rgba.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!counts(x, y))
                continue;
            Rgba const want = wanted(x, y);
            Rgba const got = pixel_at(read, x, y);
            // Alpha must match exactly, whatever the tolerance, which holds for the colour
            // channels alone.
            bool same = got[3] == want[3];
            for (std::size_t channel = 0; channel < 3 && want[3] != 0; ++channel)
                same = same && std::abs(got[channel] - want[channel]) <= tolerance;
            // Every differing pixel is counted, but only the first three are described, so a
            // wholly wrong picture does not flood the log. The total comes after the loop.
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << describe(got) << ", not " << describe(want);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
}

// Colours of the 6 x 6 x 6 cube, which a GIF and a palette hold exactly,
// in blocks of 8 x 8, which JPEG keeps well away from their edges.
int const width = 48, height = 32;
Rgba cube_block(int x, int y)
{
    // Numbers the blocks 0 to 23, six to a row. Pixel (20, 9) lies in block 2 + 1 * 6 = 8, whose
    // colour is red 2 * 51 = 102, green 1 * 51 = 51 and blue (5 - 2) * 51 = 153.
    int const block = x / 8 + y / 8 * 6;
    return { block % 6 * 51, block / 6 % 6 * 51, (5 - block % 6) * 51, 255 };
}

// Leaves out the outermost ring of each 8 x 8 block, keeping columns and rows 1 to 6, where a
// lossy file is closest to the flat colour.
bool inside_block(int x, int y)
{
    return x % 8 != 0 && x % 8 != 7 && y % 8 != 0 && y % 8 != 7;
}

Painter with_alpha(Painter painter, std::function<int(int, int)> alpha)
{
    // Captures by copy, because the painter returned outlives the arguments of this call.
    return [=](int x, int y) {
        Rgba pixel = painter(x, y);
        pixel[3] = alpha(x, y);
        return pixel;
    };
}

// Takes the red channel as the grey, not a weighted mean, so the grey cases hold only if the grey
// stored in the file is the picture's red. Alpha is kept, so it can be wrapped around with_alpha.
Painter grey_of(Painter painter)
{
    return [=](int x, int y) {
        Rgba pixel = painter(x, y);
        return Rgba { pixel[0], pixel[0], pixel[0], pixel[3] };
    };
}

int column_alpha(int x, int)
{
    // Three bands of 16 columns: opaque, partly transparent and fully transparent. In the last one
    // expect_pixels compares alpha alone.
    return x < 16 ? 255 : x < 32 ? 102 : 0;
}

using Reader = vcl::PixelImage (*)(std::span<std::uint8_t const>, std::string const&);

struct ReadCase {
    char const* name;
    // The exact function type picks the overload with two arguments; read_jpeg and read_bmp also
    // have one that takes a list of warnings.
    Reader reader;
    Bytes file;
    Painter wanted;
    int tolerance;
    bool block_insides_only;
};

// Bitmap pixels of 32 bits: the builder leaves the top byte 0, and this
// puts an alpha there.
Bytes with_alpha_byte(Bytes file, std::function<int(int, int)> const& alpha)
{
    // The file header holds the offset of the pixel data at byte 10, so this works whatever lies
    // between the header and the pixels.
    std::uint32_t const offset = companion::testing::u32_at(file, 10);
    // The rows are stored bottom up, hence height - 1 - y: the alpha of pixel (0, 0) is at offset
    // + 31 * 48 * 4 + 3 = offset + 5955. Byte 3 is the top byte of a little-endian pixel, and
    // 32-bit rows need no padding. The file must be width x height, the size the other helpers
    // build.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            file.at(offset + static_cast<std::size_t>((height - 1 - y) * width + x) * 4 + 3)
                = static_cast<std::uint8_t>(alpha(x, y));
    return file;
}

// The painter's alpha is dropped, as the builder's colours have three channels; with_alpha_byte
// adds it afterwards where a case needs it. Callers with plain RGB pixels pass 0 for the masks.
Bytes direct_bitmap(int bit_count, vcl::testing::Encoding encoding, std::uint32_t red, std::uint32_t green,
    std::uint32_t blue, Painter const& painter)
{
    vcl::testing::BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bit_count = bit_count;
    layout.encoding = encoding;
    layout.red_mask = red;
    layout.green_mask = green;
    layout.blue_mask = blue;
    return vcl::testing::build_direct_bitmap(layout, [&](int x, int y) {
        Rgba const pixel = painter(x, y);
        return vcl::testing::Colour { static_cast<std::uint8_t>(pixel[0]), static_cast<std::uint8_t>(pixel[1]),
            static_cast<std::uint8_t>(pixel[2]) };
    });
}

Bytes indexed_bitmap(Painter const& painter)
{
    vcl::testing::BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    // The standard palette starts with the cube, entry red * 36 + green * 6 + blue.
    return vcl::testing::build_indexed_bitmap(layout, vcl::testing::standard_palette(), [&](int x, int y) {
        Rgba const pixel = painter(x, y);
        // The colour { 102, 51, 153 } becomes entry 2 * 36 + 1 * 6 + 3 = 81. This is exact only
        // for channels that are multiples of 51; others would be cut down to the next lower level
        // of the cube.
        return static_cast<std::uint8_t>(pixel[0] / 51 * 36 + pixel[1] / 51 * 6 + pixel[2] / 51);
    });
}

TEST(PictureReader, ReadsEveryFormOfEachKindAsItsPixels)
{
    using companion::testing::PngColours;
    using companion::testing::PngOptions;
    // The PNG cases are encoded from this picture with its three bands of alpha, the GIF and JPEG
    // cases from opaque ones.
    vcl::PixelImage const picture = paint(width, height, with_alpha(cube_block, column_alpha));
    vcl::PixelImage const opaque = paint(width, height, cube_block);
    // The plain grey form starts from the picture with alpha too, yet its case expects alpha 255
    // throughout, since that form has no alpha channel to carry.
    auto png = [&](PngColours colours, int bit_depth, bool interlaced) {
        PngOptions options;
        options.colours = colours;
        options.bit_depth = bit_depth;
        options.interlaced = interlaced;
        return companion::testing::encode_png(picture, options);
    };
    // Even at quality 95 the file is lossy, so these cases allow a tolerance and compare only the
    // insides of blocks. The grey case has no colour planes to lose and is held to a tighter
    // limit.
    auto jpeg = [&](companion::testing::JpegColours colours, bool progressive) {
        companion::testing::JpegOptions options;
        options.quality = 95;
        options.colours = colours;
        options.progressive = progressive;
        return companion::testing::encode_jpeg(opaque, options);
    };
    companion::testing::GifOptions interlaced;
    interlaced.interlaced = true;
    // Entry 5 of the cube is blue, the first block's colour.
    companion::testing::GifOptions transparent;
    transparent.transparent_index = 5;
    // Only block 0 is pure blue, so exactly the top left 8 x 8 pixels are expected to be
    // transparent. The zeros given for its colour are not compared.
    Painter const transparent_blue = [](int x, int y) {
        Rgba const pixel = cube_block(x, y);
        return pixel == Rgba { 0, 0, 255, 255 } ? Rgba { 0, 0, 0, 0 } : pixel;
    };
    companion::testing::GifOptions placed;
    placed.left = 5;
    placed.top = 3;
    placed.screen_width = width;
    placed.screen_height = height;
    // The image is 38 x 26 on a screen of 48 x 32. Placed at (5, 3) it leaves a margin of 5
    // columns on either side and 3 rows above and below.
    vcl::PixelImage const small = paint(width - 10, height - 6, cube_block);
    Painter const placed_on_screen = [](int x, int y) {
        // The reader must give back the whole screen, not just the image: screen pixel (5, 3)
        // shows image pixel (0, 0), and the margin is transparent.
        bool const inside = x >= 5 && x < width - 5 && y >= 3 && y < height - 3;
        return inside ? cube_block(x - 5, y - 3) : Rgba { 0, 0, 0, 0 };
    };
    // Alpha changes with every column and row, so swapped rows or shifted pixels show up. It runs
    // through 0 as well, at (0, 0) and again at (46, 26), where 230 + 26 wraps, so single zeros
    // must be kept as transparent.
    auto const alpha_32 = [](int x, int y) { return (x * 5 + y) % 256; };
    // The alpha bits here are all 0. with_alpha_byte works on its own copy, so the case whose
    // alpha is 0 throughout can use these bytes unchanged; it expects an opaque picture, even
    // though the header names an alpha mask.
    Bytes const bit_fields_32
        = direct_bitmap(32, vcl::testing::Encoding::BitFields, 0x00FF0000, 0x0000FF00, 0x000000FF, cube_block);

    ReadCase const cases[] = {
        { "8-bit RGBA PNG", read_png, png(PngColours::Rgba, 8, false), with_alpha(cube_block, column_alpha), 0, false },
        { "16-bit RGBA PNG, interlaced", read_png, png(PngColours::Rgba, 16, true), with_alpha(cube_block, column_alpha), 0, false },
        { "palette PNG with tRNS", read_png, png(PngColours::Palette, 8, false), with_alpha(cube_block, column_alpha), 0, false },
        { "16-bit grey PNG", read_png, png(PngColours::Grey, 16, false), grey_of(cube_block), 0, false },
        { "grey and alpha PNG, interlaced", read_png, png(PngColours::GreyAlpha, 8, true), grey_of(with_alpha(cube_block, column_alpha)), 0, false },
        { "GIF", read_gif, companion::testing::encode_gif(opaque), cube_block, 0, false },
        { "interlaced GIF", read_gif, companion::testing::encode_gif(opaque, interlaced), cube_block, 0, false },
        { "GIF with a transparent colour", read_gif, companion::testing::encode_gif(opaque, transparent), transparent_blue, 0, false },
        { "GIF image inside a larger screen", read_gif, companion::testing::encode_gif(small, placed), placed_on_screen, 0, false },
        { "baseline JPEG", read_jpeg, jpeg(companion::testing::JpegColours::YCbCr, false), cube_block, 12, true },
        { "progressive JPEG", read_jpeg, jpeg(companion::testing::JpegColours::YCbCr, true), cube_block, 12, true },
        { "grey JPEG", read_jpeg, jpeg(companion::testing::JpegColours::Grey, false), grey_of(cube_block), 6, true },
        { "24-bit bitmap, 40-byte header", read_bmp, direct_bitmap(24, vcl::testing::Encoding::Rgb, 0, 0, 0, cube_block), cube_block, 0, false },
        { "24-bit bitmap, 124-byte header", read_bmp,
            companion::testing::with_later_info_header(direct_bitmap(24, vcl::testing::Encoding::Rgb, 0, 0, 0, cube_block), 124),
            cube_block, 0, false },
        { "8-bit bitmap, 108-byte header", read_bmp, companion::testing::with_later_info_header(indexed_bitmap(cube_block), 108),
            cube_block, 0, false },
        { "8-bit bitmap, 52-byte header", read_bmp, companion::testing::with_later_info_header(indexed_bitmap(cube_block), 52),
            cube_block, 0, false },
        { "32-bit bit fields with alpha, 124-byte header", read_bmp,
            companion::testing::with_later_info_header(with_alpha_byte(bit_fields_32, alpha_32), 124, 0xFF000000),
            with_alpha(cube_block, alpha_32), 0, false },
        { "32-bit bit fields with alpha, 56-byte header", read_bmp,
            companion::testing::with_later_info_header(with_alpha_byte(bit_fields_32, alpha_32), 56, 0xFF000000),
            with_alpha(cube_block, alpha_32), 0, false },
        { "32-bit bit fields whose alpha is 0 throughout, 124-byte header", read_bmp,
            companion::testing::with_later_info_header(bit_fields_32, 124, 0xFF000000), cube_block, 0, false },
        { "16-bit bit fields with 4-bit alpha, 108-byte header", read_bmp,
            companion::testing::with_later_info_header(
                direct_bitmap(16, vcl::testing::Encoding::BitFields, 0x0F00, 0x00F0, 0x000F, cube_block), 108, 0xF000),
            // The builder leaves the alpha bits 0: the bitmap stays opaque,
            // its channels cut to 4 bits.
            [](int x, int y) {
                Rgba pixel = cube_block(x, y);
                // Dividing by 16 keeps the top 4 bits, and 17 spreads 0 to 15 over 0 to 255, as 15
                // * 17 = 255. The cube's steps of 51 are 3 * 17, so they come through exactly: 153
                // / 16 = 9 and 9 * 17 = 153. That is why the tolerance can be 0.
                for (std::size_t channel = 0; channel < 3; ++channel)
                    pixel[channel] = pixel[channel] / 16 * 17;
                return pixel;
            },
            0, false },
    };
    for (ReadCase const& c : cases) {
        // The failures in expect_pixels name only the pixel; the trace adds which case it belongs
        // to.
        SCOPED_TRACE(c.name);
        vcl::PixelImage const read = c.reader(c.file, "picture");
        if (c.block_insides_only)
            expect_pixels(read, width, height, c.wanted, c.tolerance, inside_block);
        else
            expect_pixels(read, width, height, c.wanted, c.tolerance);
    }
}

// The main window's picture object keeps to the headers the boot screen
// knows; only the companion reads the later ones.
TEST(PictureReader, TheMainWindowsDecoderStillRefusesTheLaterHeaders)
{
    Bytes const bitmap = direct_bitmap(24, vcl::testing::Encoding::Rgb, 0, 0, 0, cube_block);
    for (std::uint32_t const header : { 108u, 124u }) {
        SCOPED_TRACE(header);
        Bytes const later = companion::testing::with_later_info_header(bitmap, header);
        // The decoder is given the bitmap without its 14-byte file header, but the pixel offset
        // just as that header states it, counted from the start of the file. The span only views
        // the bytes, so later must outlive it.
        std::span<std::uint8_t const> const held = std::span<std::uint8_t const>(later).subspan(14);
        EXPECT_FALSE(vcl::decode_bitmap(held, companion::testing::u32_at(later, 10)).has_value());
        // Reading the same bytes here shows that the refusal above comes from the header's size
        // and not from a broken file.
        EXPECT_NO_THROW(read_bmp(later, "picture"));
    }
}

// Inks in the four channels: cyan, magenta, yellow, black; 0 is none.
Rgba ink_block(int x, int y)
{
    // An Rgba is borrowed for four inks, so the last number is black and not alpha. Such a picture
    // must not be compared directly with what a reader returns; light_of_inks gives the wanted
    // colours.
    static Rgba const inks[] = {
        { 255, 0, 0, 0 }, { 0, 255, 0, 0 }, { 0, 0, 255, 0 }, { 0, 0, 0, 128 },
        { 0, 255, 255, 0 }, { 0, 0, 0, 0 }, { 128, 64, 0, 64 }, { 0, 0, 0, 255 },
    };
    // Blocks of 16 x 16, four to a row, so a picture of 64 x 32 shows each entry once. Pixel (20,
    // 17) is in block 1 + 4 = 5, which has no ink.
    return inks[static_cast<std::size_t>(x / 16 + y / 16 * 4) % 8];
}

// The colour the inks leave on white paper, each taking away its share.
Rgba light_of_inks(int x, int y)
{
    Rgba const ink = ink_block(x, y);
    // The inks { 128, 64, 0, 64 } leave red 127 * 191 / 255 = 95, green 191 * 191 / 255 = 143 and
    // blue 255 * 191 / 255 = 191. Full black leaves 0 in every channel.
    auto light = [&](int channel) { return (255 - ink[static_cast<std::size_t>(channel)]) * (255 - ink[3]) / 255; };
    return { light(0), light(1), light(2), 255 };
}

TEST(PictureReader, ReadsCmykAndYcckJpegs)
{
    using companion::testing::JpegColours;
    vcl::PixelImage const inks = paint(64, 32, ink_block);
    struct InkCase {
        char const* name;
        JpegColours colours;
        bool adobe_marker;
    };
    // All three start from the same inks and are held to the same colours, so a reader that took
    // the inks the wrong way round for one form would fail on that form.
    InkCase const cases[] = {
        { "CMYK as Adobe's programs write it", JpegColours::Cmyk, true },
        { "YCCK", JpegColours::Ycck, true },
        { "CMYK without Adobe's marker", JpegColours::Cmyk, false },
    };
    for (InkCase const& c : cases) {
        SCOPED_TRACE(c.name);
        companion::testing::JpegOptions options;
        options.quality = 95;
        options.colours = c.colours;
        options.adobe_marker = c.adobe_marker;
        vcl::PixelImage const read = read_jpeg(companion::testing::encode_jpeg(inks, options), "inks");
        // Away from the edges of the 16-pixel blocks, which YCCK's halved
        // colour planes blur.
        expect_pixels(read, 64, 32, light_of_inks, 10, [](int x, int y) {
            return x % 16 >= 3 && x % 16 <= 12 && y % 16 >= 3 && y % 16 <= 12;
        });
    }
}

// sRGB's curve, from light to the stored value, 0 to 255.
double srgb_encode(double linear)
{
    // Colours outside sRGB's gamut arrive below 0 or above 1; the clamp keeps the result within a
    // byte once it is multiplied by 255.
    linear = std::clamp(linear, 0.0, 1.0);
    // A straight line near black and a power curve above it. Light of 0.5 gives about 0.735, which
    // is 188 after the caller rounds it.
    double const value = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return value * 255;
}

// An Adobe RGB (1998) colour in sRGB, from the two spaces' published
// matrices (both white at D65).
Rgba adobe_to_srgb(Rgba const& adobe)
{
    double linear[3];
    // Undoes the file's curve first, because the matrices hold only for linear light.
    for (std::size_t i = 0; i < 3; ++i)
        linear[i] = std::pow(adobe[i] / 255.0, companion::testing::adobe_rgb_gamma);
    double const to_xyz[3][3] = { { 0.5767309, 0.1855540, 0.1881852 }, { 0.2973769, 0.6273491, 0.0752741 },
        { 0.0270343, 0.0706872, 0.9911085 } };
    double const to_srgb[3][3] = { { 3.2404542, -1.5371385, -0.4985314 }, { -0.9692660, 1.8760108, 0.0415560 },
        { 0.0556434, -0.2040259, 1.0572252 } };
    double xyz[3] = {};
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t i = 0; i < 3; ++i)
            xyz[row] += to_xyz[row][i] * linear[i];
    Rgba out { 0, 0, 0, 255 };
    for (std::size_t row = 0; row < 3; ++row) {
        // The same white on both sides means no adaptation step is needed between the matrices:
        // Adobe white comes out as 255 in each channel. Adobe's pure green has a red light of
        // about -0.40, which srgb_encode cuts to 0.
        double value = 0;
        for (std::size_t i = 0; i < 3; ++i)
            value += to_srgb[row][i] * xyz[i];
        out[row] = static_cast<int>(std::lround(srgb_encode(value)));
    }
    return out;
}

Rgba profile_block(int x, int y)
{
    // The order matters: blocks 0 to 2 are the pure primaries, 3 is white and 4 to 7 are mixed.
    // The filters only_primaries and in_both_gamuts pick blocks by these numbers, so they must
    // change along with this list.
    static Rgba const colours[] = {
        { 255, 0, 0, 255 }, { 0, 0, 255, 255 }, { 0, 255, 0, 255 }, { 255, 255, 255, 255 },
        { 128, 128, 128, 255 }, { 60, 160, 100, 255 }, { 200, 120, 90, 255 }, { 40, 60, 180, 255 },
    };
    return colours[static_cast<std::size_t>(x / 8 + y / 8 * 4) % 8];
}

TEST(PictureReader, TurnsTheColoursOfAnEmbeddedProfileIntoSrgb)
{
    // A colour space whose red and blue primaries are sRGB's the other way
    // round: what the file calls red is blue on the screen.
    companion::testing::Primaries const swapped { 0.15, 0.06, 0.30, 0.60, 0.64, 0.33, 0.3127, 0.3290 };
    Bytes const swapped_profile = companion::testing::make_rgb_profile(swapped, 2.2);
    Bytes const adobe_profile
        = companion::testing::make_rgb_profile(companion::testing::adobe_rgb_primaries, companion::testing::adobe_rgb_gamma);
    Bytes const srgb_profile = companion::testing::make_srgb_profile();
    // Pure primaries, white, and colours inside both gamuts.
    Painter const as_swapped = [](int x, int y) {
        Rgba const pixel = profile_block(x, y);
        if (pixel == Rgba { 255, 0, 0, 255 } || pixel == Rgba { 0, 0, 255, 255 })
            return Rgba { pixel[2], pixel[1], pixel[0], 255 };
        return pixel;
    };
    // Channels of 0 and 255 come out the same under a gamma of 2.2 and sRGB's curve, so these four
    // blocks can be foretold without working through the profile.
    auto only_primaries = [](int x, int y) { return x / 8 + y / 8 * 4 < 4; };
    Painter const as_adobe = [](int x, int y) { return adobe_to_srgb(profile_block(x, y)); };
    // Leaves out the three pure primaries, which in Adobe RGB lie outside sRGB, where the result
    // depends on how the conversion clips them.
    auto in_both_gamuts = [](int x, int y) { return x / 8 + y / 8 * 4 >= 3; };

    vcl::PixelImage const picture = paint(32, 16, profile_block);
    auto png = [&](Bytes const& profile) {
        companion::testing::PngOptions options;
        options.colours = companion::testing::PngColours::Rgb;
        options.profile = profile;
        return companion::testing::encode_png(picture, options);
    };
    auto jpeg = [&](Bytes const& profile) {
        companion::testing::JpegOptions options;
        // The highest quality keeps the coding loss small, so that what is measured is mostly the
        // colour conversion.
        options.quality = 100;
        options.profile = profile;
        return companion::testing::encode_jpeg(picture, options);
    };
    auto bmp = [&](Bytes const& profile) {
        vcl::testing::BitmapLayout layout;
        layout.width = 32;
        layout.height = 16;
        layout.bit_count = 24;
        Bytes const plain = vcl::testing::build_direct_bitmap(layout, [&](int x, int y) {
            Rgba const pixel = profile_block(x, y);
            return vcl::testing::Colour { static_cast<std::uint8_t>(pixel[0]), static_cast<std::uint8_t>(pixel[1]),
                static_cast<std::uint8_t>(pixel[2]) };
        });
        // The 0 says there is no alpha mask; the profile comes after it.
        return companion::testing::with_later_info_header(plain, 124, 0, profile);
    };
    struct ProfileCase {
        char const* name;
        Reader reader;
        Bytes file;
        Painter wanted;
        int tolerance;
        std::function<bool(int, int)> counts;
    };
    // Stricter than inside_block: only the middle 4 x 4 pixels of each block count.
    auto block_insides = [](int x, int y) { return x % 8 >= 2 && x % 8 <= 5 && y % 8 >= 2 && y % 8 <= 5; };
    // Takes both filters by value, as the function it returns is kept in the table of cases.
    auto both = [](std::function<bool(int, int)> a, std::function<bool(int, int)> b) {
        return [=](int x, int y) { return a(x, y) && b(x, y); };
    };
    ProfileCase const cases[] = {
        { "PNG, swapped primaries", read_png, png(swapped_profile), as_swapped, 2, only_primaries },
        { "PNG, Adobe RGB", read_png, png(adobe_profile), as_adobe, 2, in_both_gamuts },
        { "PNG, sRGB", read_png, png(srgb_profile), profile_block, 1, [](int, int) { return true; } },
        { "JPEG, swapped primaries", read_jpeg, jpeg(swapped_profile), as_swapped, 6, both(only_primaries, block_insides) },
        { "JPEG, Adobe RGB", read_jpeg, jpeg(adobe_profile), as_adobe, 4, both(in_both_gamuts, block_insides) },
        { "BMP with a 124-byte header, swapped primaries", read_bmp, bmp(swapped_profile), as_swapped, 2, only_primaries },
        { "BMP with a 124-byte header, Adobe RGB", read_bmp, bmp(adobe_profile), as_adobe, 2, in_both_gamuts },
    };
    for (ProfileCase const& c : cases) {
        SCOPED_TRACE(c.name);
        expect_pixels(c.reader(c.file, "profiled"), 32, 16, c.wanted, c.tolerance, c.counts);
    }

    // A profile for other data than the pixels (grey), or one that cannot
    // be read, is passed over.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    // The profile keeps its own copy of the curve, so this one can be freed at once.
    cmsFreeToneCurve(curve);
    cmsUInt32Number grey_size = 0;
    // Called without a buffer, this only reports the length needed; the second call fills a vector
    // of that length. The profile must stay open until then.
    cmsSaveProfileToMem(grey, nullptr, &grey_size);
    Bytes grey_profile(grey_size);
    cmsSaveProfileToMem(grey, grey_profile.data(), &grey_size);
    cmsCloseProfile(grey);
    Bytes cut_profile = adobe_profile;
    // An ICC header alone is 128 bytes, so 60 bytes cannot hold even that.
    cut_profile.resize(60);
    for (Bytes const& profile : { grey_profile, cut_profile, Bytes(200, 0x41) }) {
        // The stored numbers must come back unchanged: exactly for the bitmap, and within the
        // coding loss for the JPEG.
        expect_pixels(read_bmp(bmp(profile), "profiled"), 32, 16, profile_block, 0);
        expect_pixels(read_jpeg(jpeg(profile), "profiled"), 32, 16, profile_block, 4, block_insides);
    }

    // A damaged profile loses only the colours' meaning: the picture is
    // read as sRGB, with a warning that says so. In a JPEG the profile's
    // chunks are numbered (a byte for the chunk, a byte for how many): a
    // chunk numbered 0, one given twice, one missing; in a bitmap the
    // profile may lie past the end of the file.
    Bytes const sound_jpeg = jpeg(adobe_profile);
    std::string const icc_tag = "ICC_PROFILE";
    auto const tag = std::search(sound_jpeg.begin(), sound_jpeg.end(), icc_tag.begin(), icc_tag.end());
    ASSERT_NE(tag, sound_jpeg.end());
    // The tag's 11 letters are followed by a zero byte, which puts the chunk's number 12 bytes
    // after the tag's start and the count of chunks one byte later.
    std::size_t const chunk = static_cast<std::size_t>(tag - sound_jpeg.begin()) + 12;
    // Before the tag lie two bytes of marker and two of length, so going back 12 + 4 bytes reaches
    // the start of the segment.
    std::size_t const segment = chunk - 12 - 4;
    // The big-endian length counts its own two bytes but not the marker, hence the 2 added. Bytes
    // 0x02 and 0x30 would mean 560, a segment of 562 bytes in all.
    std::size_t const segment_length = 2 + (std::size_t { sound_jpeg[segment + 2] } << 8 | sound_jpeg[segment + 3]);
    Bytes numbered_0 = sound_jpeg;
    // Chunks are numbered from 1, so 0 is no valid number.
    numbered_0[chunk] = 0;
    Bytes missing = sound_jpeg;
    // The count now promises a second chunk that the file does not have.
    missing[chunk + 1] = 2;
    Bytes twice = sound_jpeg;
    // Puts a full copy of the segment before the original. The bytes are taken from sound_jpeg
    // because inserting a vector's own range into itself is not allowed.
    twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(segment), sound_jpeg.begin() + static_cast<std::ptrdiff_t>(segment),
        sound_jpeg.begin() + static_cast<std::ptrdiff_t>(segment + segment_length));
    Bytes outside = bmp(adobe_profile);
    // After the 14-byte file header, byte 112 of the 124-byte header holds the profile's offset,
    // which is moved here far beyond the file's end.
    companion::testing::put_u32_at(outside, 14 + 112, 0x7FFFFF00u);
    struct Damaged {
        char const* name;
        Reader reader;
        Bytes file;
    };
    for (Damaged const& d : { Damaged { "JPEG, a chunk numbered 0", read_jpeg, numbered_0 },
             Damaged { "JPEG, a chunk missing", read_jpeg, missing }, Damaged { "JPEG, a chunk twice", read_jpeg, twice },
             Damaged { "BMP, the profile past the end", read_bmp, outside } }) {
        SCOPED_TRACE(d.name);
        companion::PictureWarnings warnings;
        // The table holds the readers of two arguments, so comparing the pointer selects the
        // matching overload that also collects warnings.
        vcl::PixelImage const read = d.reader == Reader(read_jpeg) ? read_jpeg(d.file, "damaged", warnings)
                                                                 : read_bmp(d.file, "damaged", warnings);
        expect_pixels(read, 32, 16, profile_block, 4, block_insides);
        // Exactly one warning for each damaged file, not one for each chunk. This has to be an
        // ASSERT, as the next line reads warnings[0].
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("colour profile is left out"), std::string::npos) << warnings[0];
    }
}

// The companion reads every file the main window's picture object opens:
// the two hold files to the same length.
TEST(PictureReader, ReadsFilesAsLongAsThePictureObjectOpens)
{
    companion::testing::ScratchFolder folder;
    // Setting the length without writing any data lets a file of this size be made quickly and,
    // where the file system supports holes, with hardly any disk space. Naming it after its length
    // keeps the two files apart.
    auto sparse_file = [&](std::uint64_t length) {
        std::string const path = folder.file(std::to_string(length));
        int const fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // EXPECT and not ASSERT, because ASSERT returns without a value, which does not compile in
        // a function that returns a path.
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, static_cast<off_t>(length)), 0);
        close(fd);
        return path;
    };
    // The limit itself is still allowed; the next call goes one byte over it and must throw.
    EXPECT_EQ(read_file_bytes(sparse_file(vcl::max_bitmap_file_size)).size(), vcl::max_bitmap_file_size);
    try {
        read_file_bytes(sparse_file(vcl::max_bitmap_file_size + 1));
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "read a file one byte too long";
    } catch (FileError const& error) {
        EXPECT_NE(std::string(error.what()).find("longer than 256 MiB and 64 KiB"), std::string::npos) << error.what();
    }
}

}
