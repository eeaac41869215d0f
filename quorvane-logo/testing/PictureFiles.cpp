// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/testing/PictureFiles.h"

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

namespace logo::testing {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_for_writing(std::string const& path)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw std::runtime_error("cannot create " + path);
    return file;
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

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
    return base + 0.04 * std::sin(u * 7.0 + seed) + 0.025 * std::sin(u * 17.0 + seed * 3.0)
        + 0.01 * std::sin(u * 41.0 + seed * 5.0);
}

// Grain that looks random but is the same on every run.
double grain(int x, int y)
{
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
    }
    return PNG_COLOR_TYPE_RGB;
}

// The channels of the RGBA pixel that each PNG pixel keeps.
std::vector<int> png_channels(PngColours colours)
{
    switch (colours) {
    case PngColours::Rgb:
        return { 0, 1, 2 };
    case PngColours::Rgba:
        return { 0, 1, 2, 3 };
    case PngColours::Grey:
        return { 0 };
    case PngColours::GreyAlpha:
        return { 0, 3 };
    }
    return {};
}

}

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
    double const aspect = static_cast<double>(width) / height;

    auto sky = [&](double u, double v) {
        Colour colour = mix(zenith, horizon, std::pow(std::clamp(v / horizon_line, 0.0, 1.0), 1.8));
        double const dx = (u - sun_x) * aspect, dy = v - sun_y;
        double const distance = std::sqrt(dx * dx + dy * dy);
        colour = mix(colour, sun, 0.55 * std::exp(-distance * 6.0));
        if (distance < sun_radius)
            colour = mix(colour, sun, smooth_step(sun_radius, sun_radius * 0.85, distance));
        return colour;
    };

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double const u = (x + 0.5) / width;
            double const v = (y + 0.5) / height;
            Colour colour;
            if (v < horizon_line) {
                colour = sky(u, v);
            } else {
                // The lake mirrors the sky, darker and rippled.
                double const depth = v - horizon_line;
                double const ripple = 0.004 * std::sin(v * height * 0.9) * (1.0 + depth * 8);
                colour = mix(sky(u + ripple, horizon_line - depth * 0.9), Colour { 0.05, 0.08, 0.18 }, 0.35 + depth);
            }
            double const far_top = ridge(u, 0.50, 1.0);
            double const near_top = ridge(u * 0.8 + 0.3, 0.58, 4.0);
            if (v > far_top && v < horizon_line + 0.01)
                colour = mix(hill_far, horizon, 0.25 * (1 - (v - far_top) / 0.15));
            if (v > near_top && v < horizon_line + 0.02 && u < 0.55)
                colour = mix(hill_near, hill_far, 0.3 * (1 - (v - near_top) / 0.1));
            double const noise = grain(x, y) * 0.04;
            std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            auto byte = [&](double channel) {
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

void write_png(std::string const& path, vcl::PixelImage const& image, PngColours colours)
{
    File file = open_for_writing(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot start a PNG");
    }
    std::vector<int> const channels = png_channels(colours);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * channels.size());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
        png_colour_type(colours), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t const* from = image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4;
        std::size_t to = 0;
        for (int x = 0; x < image.width; ++x, from += 4)
            for (int channel : channels)
                row[to++] = from[channel];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void write_gif(std::string const& path, vcl::PixelImage const& image)
{
    std::vector<std::uint8_t> out = { 'G', 'I', 'F', '8', '9', 'a' };
    auto put_u16 = [&](int value) {
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    put_u16(image.width);
    put_u16(image.height);
    out.push_back(0xF7); // a global table of 256 colours, 8 bits a channel
    out.push_back(0);    // background
    out.push_back(0);    // square pixels
    for (int i = 0; i < 256; ++i) {
        int const cube = i < 216 ? i : 0;
        out.push_back(static_cast<std::uint8_t>(cube / 36 * 51));
        out.push_back(static_cast<std::uint8_t>(cube / 6 % 6 * 51));
        out.push_back(static_cast<std::uint8_t>(cube % 6 * 51));
    }
    out.push_back(0x2C);
    put_u16(0);
    put_u16(0);
    put_u16(image.width);
    put_u16(image.height);
    out.push_back(0); // no local table, not interlaced

    // LZW codes of 9 bits: the clear code before the table would grow past
    // 9 bits, so that every pixel can go as its own literal code.
    int const clear = 256, end = 257;
    std::vector<std::uint8_t> data;
    std::uint32_t bits = 0;
    int bit_count = 0;
    auto put_code = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << bit_count;
        bit_count += 9;
        while (bit_count >= 8) {
            data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            bit_count -= 8;
        }
    };
    int since_clear = 0;
    put_code(clear);
    for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
        if (since_clear == 250) {
            put_code(clear);
            since_clear = 0;
        }
        auto level = [&](std::size_t channel) { return (image.rgba[at + channel] + 25) / 51; };
        put_code(static_cast<int>(level(0) * 36 + level(1) * 6 + level(2)));
        ++since_clear;
    }
    put_code(end);
    if (bit_count > 0)
        data.push_back(static_cast<std::uint8_t>(bits & 0xFF));

    out.push_back(8); // the smallest code size
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::size_t const length = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    out.push_back(0);
    out.push_back(0x3B);

    File file = open_for_writing(path);
    if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size())
        throw std::runtime_error("cannot write " + path);
}

void write_jpeg(std::string const& path, vcl::PixelImage const& image, int quality)
{
    File file = open_for_writing(path);
    jpeg_compress_struct compress {};
    jpeg_error_mgr errors {};
    compress.err = jpeg_std_error(&errors);
    // The library's default error handler ends the process, which in a
    // test shows as a failure with the library's message.
    jpeg_create_compress(&compress);
    jpeg_stdio_dest(&compress, file.get());
    compress.image_width = static_cast<JDIMENSION>(image.width);
    compress.image_height = static_cast<JDIMENSION>(image.height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t const* from = image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4;
        for (int x = 0; x < image.width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(channel)] = from[x * 4 + channel];
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
}

}
