// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/testing/PictureFiles.h"

#include "platform/win32/rules/LittleEndian.h"

#include <gif_lib.h>
#include <lcms2.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace companion::testing {

namespace {

// Draws a landscape in floating point, encodes RGBA pictures as PNG, GIF or JPEG in memory, moves
// bitmaps to longer info headers and builds ICC profiles. The encoders gather a complete file in a
// byte vector, and the path-taking functions only choose options and hand those bytes to one
// shared file writer. Palette PNGs and GIFs share the same colour cube, so a pixel gets the same
// table index in both. Profile bytes made at the end can be passed in the options of the PNG and
// JPEG encoders or to the bitmap rewriter. The encoders read four bytes a pixel, so a picture must
// hold width * height * 4 bytes.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opening with "wb" empties a file that is already there, so a write that fails part way leaves
// neither the old contents nor the complete new ones. An empty vector makes an empty file and no
// error.
void write_file(std::string const& path, Bytes const& bytes)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw std::runtime_error("cannot write " + path);
}

// The entry of the 6 x 6 x 6 colour cube nearest a pixel's colour.
std::uint8_t cube_index(std::uint8_t const* rgba)
{
    // Adding 25 before dividing by 51 rounds to the nearest of the levels 0, 51, 102, 153, 204 and
    // 255: a channel of 25 gives 0, 26 gives 1 and 255 gives 5. The largest index is therefore 5 *
    // 36 + 5 * 6 + 5 = 215, which fits the byte.
    auto level = [](std::uint8_t channel) { return (channel + 25) / 51; };
    return static_cast<std::uint8_t>(level(rgba[0]) * 36 + level(rgba[1]) * 6 + level(rgba[2]));
}

// The inverse of cube_index for one channel, 0 for red to 2 for blue. Entry 137 splits into levels
// 3, 4 and 5, so its colour is 153, 204, 255. Entries from 216 up lie outside the cube and come
// out black, which lets a 256-entry table be filled from the same function.
std::uint8_t cube_level(int index, int channel)
{
    int const cube = index < 216 ? index : 0;
    int const levels[] = { cube / 36, cube / 6 % 6, cube % 6 };
    return static_cast<std::uint8_t>(levels[channel] * 51);
}

// Both check first that the field's four bytes are there.
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    (void)bytes.at(at + 3);
    win32::write_le32(bytes, at, value);
}

std::uint32_t get_u32(Bytes const& bytes, std::size_t at)
{
    (void)bytes.at(at + 3);
    return win32::read_le32(bytes, at);
}

// t is not clamped: a value outside 0 to 1 goes past a or b. The hill shading in draw_photo can do
// this, and its final clamp brings the channels back into range.
double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

// The edges may be given in falling order, since the numerator and denominator then change sign
// together, but they must differ. The sun's disc relies on this: 0 at the radius 0.06, 1 from
// 0.051 inwards, and 0.5 halfway between.
double smooth_step(double edge0, double edge1, double x)
{
    double const t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    return { mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t) };
}

// The height of a hill line at a fraction of the width: a few sine waves.
double ridge(double u, double base, double seed)
{
    // The amplitudes add up to 0.075, so the line stays within that distance of base. The result
    // is measured downwards from the top of the picture, so a smaller value is a higher hill. The
    // seed only shifts the phases of the waves.
    return base + 0.04 * std::sin(u * 7.0 + seed) + 0.025 * std::sin(u * 17.0 + seed * 3.0)
        + 0.01 * std::sin(u * 41.0 + seed * 5.0);
}

// Grain that looks random but is the same on every run.
double grain(int x, int y)
{
    // The arithmetic is unsigned so that overflow wraps in a defined way. The shift and
    // exclusive-or bring high bits down before the second multiplication, and the top byte becomes
    // a value from -0.5 to 0.5.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>(h >> 24) / 255.0 - 0.5;
}

int png_colour_type(PngColours colours)
{
    switch (colours) {
    case PngColours::Rgb:
        return PNG_COLOR_TYPE_RGB;
    case PngColours::Rgba:
        return PNG_COLOR_TYPE_RGB_ALPHA;
    case PngColours::Grey:
        return PNG_COLOR_TYPE_GRAY;
    case PngColours::GreyAlpha:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngColours::Palette:
        return PNG_COLOR_TYPE_PALETTE;
    }
    return PNG_COLOR_TYPE_RGB;
}

// The channels of the RGBA pixel that each PNG pixel keeps.
std::vector<int> png_channels(PngColours colours)
{
    // The order is the one libpng expects the samples of a pixel in. Grey takes red as it is, with
    // no weighting of the three colours.
    switch (colours) {
    case PngColours::Rgb:
        return { 0, 1, 2 };
    case PngColours::Rgba:
        return { 0, 1, 2, 3 };
    case PngColours::Grey:
        return { 0 };
    case PngColours::GreyAlpha:
        return { 0, 3 };
    // A palette pixel is a single table index and not a set of channels, so encode_png handles it
    // apart and counts one sample for it.
    case PngColours::Palette:
        return {};
    }
    return {};
}

}

// Each pixel is painted from back to front: sky or lake, far hills, near hills, then grain.
// Positions are fractions of the width and height, so the composition scales with the size. Both
// sizes must be above zero, as they are divided by.
vcl::PixelImage draw_photo(int width, int height)
{
    vcl::PixelImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

    Colour const zenith { 0.10, 0.16, 0.42 };
    Colour const horizon { 1.00, 0.62, 0.30 };
    Colour const sun { 1.00, 0.95, 0.75 };
    Colour const hill_far { 0.42, 0.30, 0.45 };
    Colour const hill_near { 0.10, 0.22, 0.12 };
    double const horizon_line = 0.62;
    double const sun_x = 0.68, sun_y = 0.50, sun_radius = 0.06;
    // Scales horizontal distances to the unit of vertical ones, so that the sun is round in a
    // picture that is not square.
    double const aspect = static_cast<double>(width) / height;

    auto sky = [&](double u, double v) {
        // The exponent holds the dark zenith colour further down: halfway to the horizon the mix
        // is 0.5 to the power 1.8, about 29 percent of the horizon colour.
        Colour colour = mix(zenith, horizon, std::pow(std::clamp(v / horizon_line, 0.0, 1.0), 1.8));
        double const dx = (u - sun_x) * aspect, dy = v - sun_y;
        double const distance = std::sqrt(dx * dx + dy * dy);
        // The glow is 55 percent at the sun's centre and about 38 percent at the disc's edge,
        // where the distance is 0.06. It goes on before the disc, which then blends into it over
        // the outer 15 percent of the radius.
        colour = mix(colour, sun, 0.55 * std::exp(-distance * 6.0));
        if (distance < sun_radius)
            colour = mix(colour, sun, smooth_step(sun_radius, sun_radius * 0.85, distance));
        return colour;
    };

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The half samples the centre of the pixel, so u and v lie strictly between 0 and 1.
            double const u = (x + 0.5) / width;
            double const v = (y + 0.5) / height;
            Colour colour;
            if (v < horizon_line) {
                colour = sky(u, v);
            } else {
                // The lake mirrors the sky, darker and rippled.
                double const depth = v - horizon_line;
                // v * height is the row number plus a half, so the ripple moves 0.9 radians a row
                // whatever the picture's height. Its strength grows from 0.004 at the horizon to
                // about 0.016 at the bottom edge.
                double const ripple = 0.004 * std::sin(v * height * 0.9) * (1.0 + depth * 8);
                // The reflection reads the sky as far above the horizon as the pixel is below it,
                // squeezed by 0.9. At the bottom the depth is 0.38, so it reads v = 0.278. The
                // share of dark water grows from 0.35 to 0.73 on the way down.
                colour = mix(sky(u + ripple, horizon_line - depth * 0.9), Colour { 0.05, 0.08, 0.18 }, 0.35 + depth);
            }
            double const far_top = ridge(u, 0.50, 1.0);
            double const near_top = ridge(u * 0.8 + 0.3, 0.58, 4.0);
            // The hills reach slightly below the horizon line, which covers the seam between sky
            // and lake. The haze is strongest at the crest, 25 percent of the horizon colour, and
            // fades to nothing 0.15 lower. The near hills must come after this step, as they
            // overpaint the far ones.
            if (v > far_top && v < horizon_line + 0.01)
                colour = mix(hill_far, horizon, 0.25 * (1 - (v - far_top) / 0.15));
            if (v > near_top && v < horizon_line + 0.02 && u < 0.55)
                colour = mix(hill_near, hill_far, 0.3 * (1 - (v - near_top) / 0.1));
            // One value serves all three channels, so the grain changes brightness rather than
            // hue, by at most 0.02 or about 5 steps of 255.
            double const noise = grain(x, y) * 0.04;
            std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            auto byte = [&](double channel) {
                // Clamping comes before the conversion because grain and extrapolated mixes can
                // leave 0 to 1, and such a value would not fit the byte.
                return static_cast<std::uint8_t>(std::lround(std::clamp(channel + noise, 0.0, 1.0) * 255.0));
            };
            image.rgba[at] = byte(colour.r);
            image.rgba[at + 1] = byte(colour.g);
            image.rgba[at + 2] = byte(colour.b);
            image.rgba[at + 3] = 255;
        }
    }
    return image;
}

Bytes encode_png(vcl::PixelImage const& image, PngOptions const& options)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is also null when png is, so this one test covers both failures;
    // png_destroy_write_struct accepts a pointer to a null writer.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot start a PNG");
    }
    Bytes out;
    bool const palette = options.colours == PngColours::Palette;
    // Table indices are stored as bytes, so a palette picture stays at 8 bits even when the
    // options ask for 16.
    int const bit_depth = palette ? 8 : options.bit_depth;
    std::vector<int> const channels = png_channels(options.colours);
    // At 16 bits each byte is written twice, which multiplies it by 257: 0x80 becomes 0x8080 and
    // 255 becomes 65535, full scale. Two equal bytes also read the same in either byte order, so
    // no swap is needed.
    std::size_t const bytes_a_sample = bit_depth == 16 ? 2 : 1;
    std::size_t const samples = palette ? 1 : channels.size();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)
        * samples * bytes_a_sample);
    std::size_t to = 0;
    for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
        if (palette) {
            pixels[to++] = cube_index(&image.rgba[at]);
            continue;
        }
        for (int channel : channels)
            for (std::size_t i = 0; i < bytes_a_sample; ++i)
                pixels[to++] = image.rgba[at + static_cast<std::size_t>(channel)];
    }
    // The alpha of each cube entry is that of the first pixel that uses it.
    std::vector<png_color> table(216);
    // Entries that no pixel uses stay opaque.
    std::vector<png_byte> alpha(216, 255);
    std::vector<bool> seen(216, false);
    if (palette) {
        for (int i = 0; i < 216; ++i)
            table[static_cast<std::size_t>(i)] = { cube_level(i, 0), cube_level(i, 1), cube_level(i, 2) };
        for (std::size_t at = 0, i = 0; at < image.rgba.size(); at += 4, ++i) {
            std::uint8_t const entry = pixels[i];
            if (!seen[entry]) {
                seen[entry] = true;
                alpha[entry] = image.rgba[at + 3];
            }
        }
    }
    // libpng takes the whole picture as row pointers, since interlacing goes over the rows several
    // times. They point into pixels, which must not be resized or released before png_write_image
    // returns.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    std::size_t const row_bytes = static_cast<std::size_t>(image.width) * samples * bytes_a_sample;
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + y * row_bytes;
    // libpng reports an error by jumping back here, and this branch then frees the writer and
    // throws. The vectors are all built before this point, so a jump does not skip a constructor
    // or leave a later one without its destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot make a PNG");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, std::size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(writer));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    // The header must be set first. The palette, its alpha and the profile must all be in info
    // before png_write_info, which writes them ahead of the pixels.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), bit_depth,
        png_colour_type(options.colours), options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, table.data(), 216);
        png_set_tRNS(png, info, alpha.data(), 216, nullptr);
    }
    if (!options.profile.empty())
        png_set_iCCP(png, info, "test profile", PNG_COMPRESSION_TYPE_BASE, options.profile.data(),
            static_cast<png_uint_32>(options.profile.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void write_png(std::string const& path, vcl::PixelImage const& image, PngColours colours)
{
    PngOptions options;
    options.colours = colours;
    write_file(path, encode_png(image, options));
}

Bytes encode_gif(vcl::PixelImage const& image, GifOptions const& options)
{
    Bytes out;
    int error = 0;
    // giflib hands its output to the callback in pieces, and UserData carries the pointer to out.
    // Returning the full length reports success; another count would be taken as a failed write.
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* writer, GifByteType const* data, int length) {
            auto* bytes = static_cast<Bytes*>(writer->UserData);
            bytes->insert(bytes->end(), data, data + length);
            return length;
        },
        &error);
    if (!gif)
        throw std::runtime_error("cannot start a GIF");
    // Graphics control extensions, which carry transparency, belong to GIF89a. The version has to
    // be chosen before the screen descriptor, as the signature is written with it.
    EGifSetGifVersion(gif, true);
    // A GIF colour table has a power of two as its size, so the 216 cube colours are padded to 256
    // with black. Pixels use indices up to 215 only, so a transparent index above that hides
    // nothing.
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[static_cast<std::size_t>(i)] = { cube_level(i, 0), cube_level(i, 1), cube_level(i, 2) };
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // A size of 0 makes the screen just large enough for the image at its offset: left 10 and
    // width 320 give 330.
    int const screen_width = options.screen_width ? options.screen_width : options.left + image.width;
    int const screen_height = options.screen_height ? options.screen_height : options.top + image.height;
    // fine carries the first failure forward: later writing steps are skipped, but the map and the
    // writer are still released before the throw.
    bool fine = map && EGifPutScreenDesc(gif, screen_width, screen_height, 8, 0, map) == GIF_OK;
    // Index 0 is a real entry, black, so only negative values mean no transparency. The extension
    // applies to the image that follows and must precede its descriptor.
    if (fine && options.transparent_index >= 0) {
        GraphicsControlBlock control {};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.DelayTime = 0;
        control.TransparentColor = options.transparent_index;
        GifByteType block[4];
        std::size_t const length = EGifGCBToExtension(&control, block);
        fine = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) == GIF_OK;
    }
    fine = fine
        && EGifPutImageDesc(gif, options.left, options.top, image.width, image.height, options.interlaced, nullptr)
            == GIF_OK;
    // giflib takes the rows in the order they are stored.
    std::vector<int> order;
    // The four interlace passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2, and
    // together visit each row once. Ten rows come out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (options.interlaced) {
        for (int const start : { 0, 4, 2, 1 }) {
            int const step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
            for (int y = start; y < image.height; y += step)
                order.push_back(y);
        }
    } else {
        for (int y = 0; y < image.height; ++y)
            order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.width));
    for (int const y : order) {
        if (!fine)
            break;
        for (int x = 0; x < image.width; ++x)
            line[static_cast<std::size_t>(x)] = cube_index(
                &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4]);
        fine = EGifPutLine(gif, line.data(), image.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close stands first in the condition so that it runs after an earlier failure too,
    // because it also frees the writer. It writes the trailer, so out is complete only after it.
    if (EGifCloseFile(gif, &error) != GIF_OK || !fine)
        throw std::runtime_error("cannot make a GIF");
    return out;
}

void write_gif(std::string const& path, vcl::PixelImage const& image)
{
    write_file(path, encode_gif(image));
}

Bytes encode_jpeg(vcl::PixelImage const& image, JpegOptions const& options)
{
    jpeg_compress_struct compress {};
    jpeg_error_mgr errors {};
    compress.err = jpeg_std_error(&errors);
    // The library's default error handler ends the process, which in a
    // test shows as a failure with the library's message.
    jpeg_create_compress(&compress);
    // jpeg_mem_dest allocates the memory itself and may move it as it grows. buffer and size are
    // valid only after jpeg_finish_compress, and the memory is then the caller's to release with
    // free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = static_cast<JDIMENSION>(image.width);
    compress.image_height = static_cast<JDIMENSION>(image.height);
    bool const inks = options.colours == JpegColours::Cmyk || options.colours == JpegColours::Ycck;
    bool const grey = options.colours == JpegColours::Grey;
    // These two fields must be set before jpeg_set_defaults, which derives the stored colour space
    // from them: RGB input becomes YCbCr, while YCCK has to be asked for afterwards.
    compress.input_components = grey ? 1 : inks ? 4 : 3;
    compress.in_color_space = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&compress);
    if (options.colours == JpegColours::Cmyk)
        jpeg_set_colorspace(&compress, JCS_CMYK);
    if (options.colours == JpegColours::Ycck)
        jpeg_set_colorspace(&compress, JCS_YCCK);
    bool const inverted = inks && options.adobe_marker;
    // jpeg_set_colorspace turns the marker on for CMYK and YCCK, so clearing it earlier would have
    // no effect.
    if (inks && !options.adobe_marker)
        compress.write_Adobe_marker = FALSE;
    // TRUE limits the quantisation values to 255, as baseline decoders need, even at very low
    // qualities.
    jpeg_set_quality(&compress, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&compress);
    // scan_info points into this vector and is read until compression finishes, so it is declared
    // outside the block that fills it.
    std::vector<jpeg_scan_info> scans;
    if (options.scan_a_coefficient && grey) {
        // The DC scan comes first and at full precision. Each AC coefficient is then sent without
        // its lowest bit, and the second loop adds that bit: a value of 5 goes out as 2, then is
        // refined to 5. A refinement must follow the first pass of its coefficient. This script
        // replaces the one from jpeg_simple_progression if both are asked for.
        scans.push_back({ 1, { 0 }, 0, 0, 0, 0 });
        for (int k = 1; k < 64; ++k)
            scans.push_back({ 1, { 0 }, k, k, 0, 1 });
        for (int k = 1; k < 64; ++k)
            scans.push_back({ 1, { 0 }, k, k, 1, 0 });
        compress.scan_info = scans.data();
        compress.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&compress, TRUE);
    // The profile's markers belong between the start of compression and the first row of pixels.
    if (!options.profile.empty())
        jpeg_write_icc_profile(&compress, options.profile.data(), static_cast<unsigned int>(options.profile.size()));
    std::size_t const components = static_cast<std::size_t>(compress.input_components);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * components);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t const* from = image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4;
        for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x)
            for (std::size_t channel = 0; channel < components; ++channel) {
                // The number of components decides what is read from each pixel: one takes red,
                // three leave out alpha, and four take alpha as the black ink. With Adobe's marker
                // an ink of 200 is stored as 55, and no ink as 255.
                std::uint8_t const value = from[x * 4 + channel];
                row[x * components + channel] = inverted ? static_cast<std::uint8_t>(255 - value) : value;
            }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&compress);
    std::free(buffer);
    return out;
}

void write_jpeg(std::string const& path, vcl::PixelImage const& image, int quality)
{
    JpegOptions options;
    options.quality = quality;
    write_file(path, encode_jpeg(image, options));
}

Bytes with_later_info_header(Bytes const& bitmap, std::uint32_t header_size, std::uint32_t alpha_mask,
    Bytes const& profile)
{
    // Both are sizes in bytes; in what follows, info header fields are placed relative to byte 14,
    // where that header starts. The new size must be at least 40, or 52 with bit fields, to hold
    // what is copied into it.
    constexpr std::size_t file_header = 14, old_header = 40;
    if (get_u32(bitmap, file_header) != old_header)
        throw std::runtime_error("not a bitmap with a 40-byte header");
    // The compression field lies 16 bytes into the info header, and 3 means bit fields. The three
    // colour masks then follow the 40-byte header as 12 separate bytes; the longer headers hold
    // them at that same offset, inside the header.
    bool const bit_fields = get_u32(bitmap, file_header + 16) == 3;
    std::size_t const masks = bit_fields ? 12 : 0;
    Bytes header(header_size, 0);
    std::copy(bitmap.begin() + file_header, bitmap.begin() + file_header + old_header, header.begin());
    put_u32(header, 0, header_size);
    if (bit_fields)
        std::copy(bitmap.begin() + file_header + old_header, bitmap.begin() + file_header + old_header + 12,
            header.begin() + 40);
    if (header_size >= 56)
        put_u32(header, 52, alpha_mask);
    if (header_size >= 108)
        put_u32(header, 56, 0x73524742); // "sRGB"
    // What remains is everything after the old header and its masks, a colour table included, and
    // it is copied unchanged from the end of the file.
    std::size_t const rest = bitmap.size() - file_header - old_header - masks;
    Bytes out(file_header + header.size() + rest);
    std::copy(bitmap.begin(), bitmap.begin() + file_header, out.begin());
    std::copy(header.begin(), header.end(), out.begin() + file_header);
    std::copy(bitmap.end() - static_cast<std::ptrdiff_t>(rest), bitmap.end(),
        out.begin() + static_cast<std::ptrdiff_t>(file_header + header.size()));
    // Only the header's growth moves the pixels. With bit fields and no gap, an offset of 66
    // becomes 66 - 52 + 124 = 138; with a 256-entry colour table, 1078 becomes 1078 - 40 + 124 =
    // 1162.
    std::uint32_t const pixel_offset = get_u32(bitmap, 10) - static_cast<std::uint32_t>(old_header + masks) + header_size;
    put_u32(out, 10, pixel_offset);
    if (header_size == 124 && !profile.empty()) {
        put_u32(out, file_header + 56, 0x4D424544); // "MBED"
        // The profile's offset counts from the start of the info header, not of the file. It is
        // taken before the insertion below, while the end of out is still where the profile will
        // begin.
        put_u32(out, file_header + 112, static_cast<std::uint32_t>(out.size() - file_header));
        put_u32(out, file_header + 116, static_cast<std::uint32_t>(profile.size()));
        out.insert(out.end(), profile.begin(), profile.end());
    }
    // The file size is set last so that it counts an appended profile.
    put_u32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

namespace {

// Takes over the handle and closes it once the bytes are copied, so callers must not use it again.
// A null handle throws here, which spares callers their own check. The first call to lcms2 only
// asks for the size, and the second fills the buffer.
Bytes save_profile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size))
        throw std::runtime_error("cannot make a profile");
    Bytes out(size);
    cmsSaveProfileToMem(profile, out.data(), &size);
    cmsCloseProfile(profile);
    return out;
}

}

Bytes make_rgb_profile(Primaries const& primaries, double gamma)
{
    cmsCIExyY const white { primaries.white_x, primaries.white_y, 1.0 };
    cmsCIExyYTRIPLE const colours { { primaries.red_x, primaries.red_y, 1.0 },
        { primaries.green_x, primaries.green_y, 1.0 }, { primaries.blue_x, primaries.blue_y, 1.0 } };
    // The three channels share one curve, so it is freed once. The profile keeps its own copy,
    // which is why the curve can go before the profile is saved.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = { curve, curve, curve };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &colours, curves);
    cmsFreeToneCurve(curve);
    return save_profile(profile);
}

Bytes make_srgb_profile()
{
    return save_profile(cmsCreate_sRGBProfile());
}

}
