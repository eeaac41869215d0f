// SPDX-License-Identifier: GPL-3.0-or-later
// Scaling photos: a flat colour stays flat to the edges, no result of the
// filter turns round at a strong edge, and a small picture enlarged keeps
// its detail sharp.
#include "logo/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using logo::resample;

vcl::PixelImage paint(int width, int height, std::function<std::array<std::uint8_t, 3>(int, int)> const& colour)
{
    vcl::PixelImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto const c = colour(x, y);
            image.rgba.insert(image.rgba.end(), { c[0], c[1], c[2], 255 });
        }
    }
    return image;
}

std::uint8_t const* pixel(vcl::PixelImage const& image, int x, int y)
{
    return image.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
}

struct Scale {
    int width, height, out_width, out_height;
};

std::string describe(Scale const& s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " to " + std::to_string(s.out_width) + "x"
        + std::to_string(s.out_height);
}

Scale const scales[] = {
    { 1600, 1200, 320, 240 }, // a photo shrunk by 5
    { 4000, 3000, 320, 400 }, // by 12.5 across and 7.5 down
    { 500, 500, 320, 400 },   // a little
    { 320, 400, 320, 400 },   // not at all
    { 32, 32, 320, 400 },     // an icon enlarged
    { 100, 70, 333, 211 },    // by odd factors
};

TEST(Resample, AFlatColourStaysFlatToTheEdges)
{
    for (Scale const& s : scales) {
        SCOPED_TRACE(describe(s));
        vcl::PixelImage const out
            = resample(paint(s.width, s.height, [](int, int) { return std::array<std::uint8_t, 3> { 200, 17, 99 }; }),
                0, 0, s.width, s.height, s.out_width, s.out_height);
        ASSERT_EQ(out.width, s.out_width);
        ASSERT_EQ(out.height, s.out_height);
        int wrong = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                wrong += pixel(out, x, y)[0] != 200 || pixel(out, x, y)[1] != 17 || pixel(out, x, y)[2] != 99
                    || pixel(out, x, y)[3] != 255;
        EXPECT_EQ(wrong, 0) << "pixels off the colour";
    }
}

// White lines and blocks on black, the strongest edges there are: the
// Lanczos lobes overshoot below black beside each, and a pixel whose own
// part of the picture is all black must come out dark, not turned round to
// white.
TEST(Resample, NoResultTurnsRoundAtAStrongEdge)
{
    for (Scale const& s : scales) {
        SCOPED_TRACE(describe(s));
        // Lines a source pixel or two wide, about 23 output pixels apart
        // when shrinking and 6 source pixels when enlarging.
        int const across = std::max(6, 23 * s.width / s.out_width), down = std::max(6, 23 * s.height / s.out_height);
        auto const lines = [&](int x, int y) -> std::array<std::uint8_t, 3> {
            bool const white = x % across < std::max(1, across / 12) || y % down < std::max(1, down / 8)
                || (x / (4 * across) + y / (3 * down)) % 5 == 0;
            std::uint8_t const v = white ? 255 : 0;
            // Pink beside dark blue as well as white beside black.
            return x % (8 * across) < 4 * across
                ? std::array<std::uint8_t, 3> { v, v, v }
                : (white ? std::array<std::uint8_t, 3> { 255, 150, 200 } : std::array<std::uint8_t, 3> { 0, 0, 60 });
        };
        vcl::PixelImage const source = paint(s.width, s.height, lines);
        vcl::PixelImage const out = resample(source, 0, 0, s.width, s.height, s.out_width, s.out_height);
        double const sx = static_cast<double>(s.width) / s.out_width;
        double const sy = static_cast<double>(s.height) / s.out_height;
        int specks = 0, dark_pixels = 0;
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                // The source pixels this one covers, and one more around.
                int const x0 = std::max(0, static_cast<int>(std::floor(x * sx)) - 1);
                int const x1 = std::min(s.width - 1, static_cast<int>(std::ceil((x + 1) * sx)));
                int const y0 = std::max(0, static_cast<int>(std::floor(y * sy)) - 1);
                int const y1 = std::min(s.height - 1, static_cast<int>(std::ceil((y + 1) * sy)));
                int brightest = 0;
                for (int v = y0; v <= y1; ++v)
                    for (int u = x0; u <= x1; ++u)
                        for (int c = 0; c < 3; ++c)
                            brightest = std::max<int>(brightest, pixel(source, u, v)[c]);
                if (brightest > 60)
                    continue;
                ++dark_pixels;
                for (int c = 0; c < 3; ++c)
                    specks += pixel(out, x, y)[c] > 100;
            }
        }
        EXPECT_GT(dark_pixels, out.width * out.height / 10);
        EXPECT_EQ(specks, 0) << "bright channels where the picture is dark";
    }
}

// A 32-pixel picture of smooth detail, down to stripes 5 pixels apart,
// enlarged ten times: the result stays close to the same detail drawn at
// the large size, as a good filter gives and a bilinear one does not.
TEST(Resample, EnlargingKeepsSmoothDetailSharp)
{
    constexpr double pi = 3.14159265358979323846;
    auto const detail = [&](double x, double y) {
        return 127.5 + 60 * std::sin(2 * pi * x / 5.3) * std::cos(2 * pi * y / 7.1) + 60 * std::sin(2 * pi * (x + y) / 11.0);
    };
    int const size = 32, factor = 10;
    vcl::PixelImage const small = paint(size, size, [&](int x, int y) {
        auto const v = static_cast<std::uint8_t>(std::lround(detail(x + 0.5, y + 0.5)));
        return std::array<std::uint8_t, 3> { v, v, v };
    });
    vcl::PixelImage const large = resample(small, 0, 0, size, size, size * factor, size * factor);
    // Away from the edges, where the picture's continuation is unknown.
    double squared = 0;
    int count = 0;
    for (int y = 4 * factor; y < (size - 4) * factor; ++y) {
        for (int x = 4 * factor; x < (size - 4) * factor; ++x) {
            double const wanted = detail((x + 0.5) / factor, (y + 0.5) / factor);
            double const error = pixel(large, x, y)[0] - wanted;
            squared += error * error;
            ++count;
        }
    }
    double const psnr = 10 * std::log10(255.0 * 255.0 / (squared / count));
    EXPECT_GT(psnr, 40.0) << "dB against the detail drawn large";
}

}
