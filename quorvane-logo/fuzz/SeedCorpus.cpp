// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the picture readers' fuzz targets: a few small
// files of every form each reader knows, made by the libraries the tests
// use, so that no seed comes from outside the project.
// Usage: picture_seed_corpus FOLDER gif|png|jpeg|bmp
#include "quorvane-logo/testing/PictureFiles.h"

#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using companion::testing::Bytes;

// Encodes one small synthetic picture in the many variants of the chosen format and writes each
// result as a numbered file into the given folder. main() makes the picture, passes it to the
// function for the kind, and gets back whole files in memory, so writing is the same for all
// formats. Some JPEG and BMP seeds are damaged on purpose by changing bytes at fixed header
// places, which ties those steps to the layout the builders produce.
vcl::PixelImage small_picture(int width, int height)
{
    vcl::PixelImage image;
    image.width = width;
    image.height = height;
    // Rows from the top, each pixel as red, green, blue, alpha. Columns divisible by 3 are partly
    // transparent. Pixel (7, 1), for example, gets 280 % 256 = 24, then 60, 160 and 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel : { x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256, x % 3 ? 255 : 90 })
                image.rgba.push_back(static_cast<std::uint8_t>(channel));
    return image;
}

std::vector<Bytes> gif_seeds(vcl::PixelImage const& picture)
{
    companion::testing::GifOptions interlaced;
    interlaced.interlaced = true;
    companion::testing::GifOptions transparent;
    transparent.transparent_index = 0;
    transparent.left = 2;
    transparent.top = 1;
    // With the offset of 2 and 1, the 13 x 7 frame lies in a 17 x 9 screen with two columns free
    // on either side and one row above and below, so a reader has to place the frame and not just
    // copy it.
    transparent.screen_width = picture.width + 4;
    transparent.screen_height = picture.height + 2;
    return { companion::testing::encode_gif(picture), companion::testing::encode_gif(picture, interlaced),
        companion::testing::encode_gif(picture, transparent) };
}

std::vector<Bytes> png_seeds(vcl::PixelImage const& picture)
{
    using companion::testing::PngColours;
    std::vector<Bytes> seeds;
    for (PngColours const colours :
        { PngColours::Rgb, PngColours::Rgba, PngColours::Grey, PngColours::GreyAlpha, PngColours::Palette }) {
        // Fresh for each kind, so that one seed differs from the next in its colours alone.
        companion::testing::PngOptions options;
        options.colours = colours;
        seeds.push_back(companion::testing::encode_png(picture, options));
    }
    companion::testing::PngOptions sixteen;
    // Depth and interlacing share one seed; the colour kind stays the default.
    sixteen.bit_depth = 16;
    sixteen.interlaced = true;
    seeds.push_back(companion::testing::encode_png(picture, sixteen));
    companion::testing::PngOptions profiled;
    profiled.profile = companion::testing::make_rgb_profile(companion::testing::adobe_rgb_primaries, companion::testing::adobe_rgb_gamma);
    seeds.push_back(companion::testing::encode_png(picture, profiled));
    return seeds;
}

std::vector<Bytes> jpeg_seeds(vcl::PixelImage const& picture)
{
    using companion::testing::JpegColours;
    std::vector<Bytes> seeds;
    for (JpegColours const colours : { JpegColours::YCbCr, JpegColours::Grey, JpegColours::Cmyk, JpegColours::Ycck }) {
        companion::testing::JpegOptions options;
        options.colours = colours;
        seeds.push_back(companion::testing::encode_jpeg(picture, options));
    }
    // The order from here matters: the damaged profile below is copied from the profiled seed by
    // its place from the end.
    companion::testing::JpegOptions progressive;
    progressive.progressive = true;
    seeds.push_back(companion::testing::encode_jpeg(picture, progressive));
    companion::testing::JpegOptions profiled;
    profiled.profile = companion::testing::make_rgb_profile(companion::testing::adobe_rgb_primaries, companion::testing::adobe_rgb_gamma);
    seeds.push_back(companion::testing::encode_jpeg(picture, profiled));
    // Hostile ones: a grey JPEG of 127 scans, and a profile whose only
    // chunk is numbered 0.
    companion::testing::JpegOptions scans;
    scans.colours = JpegColours::Grey;
    scans.scan_a_coefficient = true;
    seeds.push_back(companion::testing::encode_jpeg(picture, scans));
    // Seven seeds exist by now, so index 5 is the profiled one, just before the many scans. A seed
    // added between them would make this copy the wrong file.
    Bytes numbered_0 = seeds[seeds.size() - 2];
    std::string const tag = "ICC_PROFILE";
    auto const at = std::search(numbered_0.begin(), numbered_0.end(), tag.begin(), tag.end());
    if (at != numbered_0.end()) {
        // The tag's 11 letters and its closing zero byte fill places 0 to 11, so place 12 is the
        // chunk's number, which counts from 1 in a valid file. Without the tag, this seed is left
        // out.
        at[12] = 0;
        seeds.push_back(numbered_0);
    }
    return seeds;
}

// An 8-bit run-length bitmap of 8 x 4 with the stream.
Bytes run_length_bitmap(Bytes const& stream)
{
    // Built for its headers and palette only; the pixels are cut off at the data offset and the
    // stream takes their place.
    Bytes bitmap = vcl::testing::build_bitmap(8, 4, [](int, int) { return 1; });
    // The low two bytes of the little-endian offset, enough for so small a file: with a 40-byte
    // header and 256 colours, 54 and 4 give 54 + 4 * 256 = 1078.
    std::size_t const offset = std::size_t { bitmap[10] } | std::size_t { bitmap[11] } << 8;
    bitmap.resize(offset);
    bitmap.insert(bitmap.end(), stream.begin(), stream.end());
    bitmap[30] = 1; // RLE8
    return bitmap;
}

std::vector<Bytes> bmp_seeds(vcl::PixelImage const& picture)
{
    vcl::testing::BitmapLayout layout;
    layout.width = picture.width;
    layout.height = picture.height;
    // Reads the picture's four-byte pixels and leaves out the alpha.
    auto colour = [&](int x, int y) {
        std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
        return vcl::testing::Colour { picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2] };
    };
    layout.bit_count = 24;
    Bytes const direct = vcl::testing::build_direct_bitmap(layout, colour);
    layout.bit_count = 32;
    layout.encoding = vcl::testing::Encoding::BitFields;
    layout.red_mask = 0x00FF0000;
    layout.green_mask = 0x0000FF00;
    layout.blue_mask = 0x000000FF;
    Bytes const fields = vcl::testing::build_direct_bitmap(layout, colour);
    // Clears the masks and the bit depth of the bitmap before, which would otherwise carry over
    // into this one.
    layout = {};
    layout.width = picture.width;
    layout.height = picture.height;
    layout.encoding = vcl::testing::Encoding::RunLength;
    // Columns share an index in threes, so the rows have runs to encode: the first is 0 0 0 1 1 1
    // up to a single 4.
    Bytes const run_length = vcl::testing::build_indexed_bitmap(layout, vcl::testing::standard_palette(),
        [](int x, int y) { return static_cast<std::uint8_t>(x / 3 + y); });
    Bytes const profile = companion::testing::make_srgb_profile();
    // Hostile ones: run-length streams with no end, a row overrun in
    // absolute mode, a move past the end; a negative width; the OS/2
    // header; a profile past the end of the file.
    Bytes negative = direct;
    // The highest byte of the 32-bit width at bytes 18 to 21: 13 becomes 0xFF00000D, which is
    // -16777203 as a signed number.
    negative[21] = 0xFF;
    Bytes os2 = direct;
    // The 24 bytes go in right after the file header and the 40-byte info header, 14 + 40 = 54, to
    // make a header of 64. The pixels move down by as much, so the data offset has to grow too,
    // from 54 to 78.
    os2.insert(os2.begin() + 54, 24, 0);
    os2[14] = 64;
    os2[10] = static_cast<std::uint8_t>(os2[10] + 24);
    Bytes outside = companion::testing::with_later_info_header(fields, 124, 0xFF000000, profile);
    // The highest byte of the profile's offset, which then lies above two billion.
    outside[14 + 112 + 3] = 0x7F;
    // In the three streams, a run of five pixels has no end code, nine literal pixels meet a row
    // of eight, and a move goes nine rows down in a bitmap of four.
    return { run_length_bitmap({ 5, 1 }), run_length_bitmap({ 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1 }),
        run_length_bitmap({ 0, 2, 0, 9, 0, 1 }), negative, os2, outside,
        direct, run_length, companion::testing::with_later_info_header(direct, 124),
        companion::testing::with_later_info_header(fields, 124, 0xFF000000, profile),
        companion::testing::with_later_info_header(run_length, 108), companion::testing::with_later_info_header(fields, 56, 0xFF000000) };
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: picture_seed_corpus FOLDER gif|png|jpeg|bmp\n");
        return 2;
    }
    std::string const folder = argv[1];
    std::string const kind = argv[2];
    // A width of 13 makes a 24-bit bitmap row 39 bytes, so it needs a byte of padding to reach a
    // multiple of four.
    vcl::PixelImage const picture = small_picture(13, 7);
    std::vector<Bytes> seeds;
    if (kind == "gif")
        seeds = gif_seeds(picture);
    else if (kind == "png")
        seeds = png_seeds(picture);
    else if (kind == "jpeg")
        seeds = jpeg_seeds(picture);
    else if (kind == "bmp")
        seeds = bmp_seeds(picture);
    else {
        std::fprintf(stderr, "picture_seed_corpus: unknown kind %s\n", kind.c_str());
        // Leaves before the writing starts, so an unknown kind creates no file.
        return 2;
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Names follow the order of the list, as in "seed-0.gif", and a second run overwrites
        // them. The folder must exist, as the stream does not create it.
        std::ofstream out(folder + "/seed-" + std::to_string(i) + "." + kind, std::ios::binary);
        out.write(reinterpret_cast<char const*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        // Catches a failed open too, since writing to such a stream leaves it failed. Seeds
        // written before it stay in the folder.
        if (!out) {
            std::fprintf(stderr, "picture_seed_corpus: cannot write in %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
