// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/logo/MakeLogo.h"

#include "platform/vcl/graphics/logo/Band.h"
#include "platform/vcl/graphics/logo/Quantize.h"
#include "platform/vcl/graphics/logo/Resample.h"

#include <algorithm>
#include <cmath>

namespace logo {

namespace {

// How much wider than tall a stored pixel shows on the screen.
constexpr double pixel_aspect = screen_aspect * logo_height / logo_width;

using Rgba = std::array<std::uint8_t, 4>;

// The colours along one edge of the picture (its row `which` when `row`,
// else its column `which`), each the mean of the edge's pixels within
// `radius` of it: a border made of them continues the picture's edge,
// softened, so a sky stays a sky without streaks of its detail.
std::vector<Rgba> edge_colours(vcl::PixelImage const& image, bool row, int which, int radius)
{
    int const length = row ? image.width : image.height;
    // Sums of the first i pixels, a channel at a time.
    std::vector<std::array<std::uint64_t, 3>> sums(static_cast<std::size_t>(length) + 1);
    for (int i = 0; i < length; ++i) {
        int const x = row ? i : which;
        int const y = row ? which : i;
        std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
        for (std::size_t channel = 0; channel < 3; ++channel)
            sums[static_cast<std::size_t>(i) + 1][channel] = sums[static_cast<std::size_t>(i)][channel] + image.rgba[at + channel];
    }
    std::vector<Rgba> colours(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        auto const from = static_cast<std::size_t>(std::max(i - radius, 0));
        auto const to = static_cast<std::size_t>(std::min(i + radius + 1, length));
        std::uint64_t const n = to - from;
        Rgba& colour = colours[static_cast<std::size_t>(i)];
        for (std::size_t channel = 0; channel < 3; ++channel)
            colour[channel] = static_cast<std::uint8_t>((sums[to][channel] - sums[from][channel] + n / 2) / n);
        colour[3] = 255;
    }
    return colours;
}

// Fills rows y0 to y1 (or columns x0 to x1) of `image` with the colours
// along them, given from the left (or top).
void fill_border(vcl::PixelImage& image, int x0, int y0, int x1, int y1, bool rows, std::vector<Rgba> const& colours)
{
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Rgba const& colour = colours[static_cast<std::size_t>(rows ? x : y)];
            std::copy(colour.begin(), colour.end(),
                image.rgba.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4));
        }
    }
}

}

vcl::PixelImage lay_out_picture(vcl::PixelImage const& picture, Framing framing, int width, int height)
{
    // Shapes as the screen shows them, width over height.
    double const area_shape = static_cast<double>(width) / height * pixel_aspect;
    double const picture_shape = static_cast<double>(picture.width) / picture.height;
    bool const wider = picture_shape > area_shape;

    if (framing == Framing::Fill) {
        double crop_width = picture.width;
        double crop_height = picture.height;
        if (wider)
            crop_width = picture.height * area_shape;
        else
            crop_height = picture.width / area_shape;
        return resample(picture, (picture.width - crop_width) / 2, (picture.height - crop_height) / 2, crop_width,
            crop_height, width, height);
    }

    int scaled_width = width;
    int scaled_height = height;
    if (wider)
        scaled_height = std::clamp(static_cast<int>(std::lround(width * pixel_aspect / picture_shape)), 1, height);
    else
        scaled_width = std::clamp(static_cast<int>(std::lround(height * picture_shape / pixel_aspect)), 1, width);
    vcl::PixelImage const scaled = resample(picture, 0, 0, picture.width, picture.height, scaled_width, scaled_height);
    if (scaled_width == width && scaled_height == height)
        return scaled;

    vcl::PixelImage out;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    int const left = (width - scaled_width) / 2;
    int const top = (height - scaled_height) / 2;
    // A picture wider than the area spans its width, and a taller one its
    // height, so each border runs along a whole edge.
    if (wider) {
        int const radius = width / 16;
        fill_border(out, 0, 0, width, top, true, edge_colours(scaled, true, 0, radius));
        fill_border(out, 0, top + scaled_height, width, height, true,
            edge_colours(scaled, true, scaled_height - 1, radius));
    } else {
        int const radius = height / 16;
        fill_border(out, 0, 0, left, height, false, edge_colours(scaled, false, 0, radius));
        fill_border(out, left + scaled_width, 0, width, height, false,
            edge_colours(scaled, false, scaled_width - 1, radius));
    }
    for (int y = 0; y < scaled_height; ++y)
        std::copy_n(scaled.rgba.begin() + static_cast<std::ptrdiff_t>(y) * scaled_width * 4, scaled_width * 4,
            out.rgba.begin() + (static_cast<std::ptrdiff_t>(top + y) * width + left) * 4);
    return out;
}

Logo make_logo(vcl::PixelImage const& picture, MakeOptions const& options)
{
    int const picture_rows = options.band ? logo_height - band_rows : logo_height;
    vcl::PixelImage const laid_out = lay_out_picture(picture, options.framing, logo_width, picture_rows);
    QuantizedPicture const quantized = quantize(laid_out, options.band ? band_first_entry : palette_entries);

    Logo logo;
    // Entries the picture leaves unused stay black.
    std::copy(quantized.palette.begin(), quantized.palette.end(), logo.palette.begin());
    std::copy(quantized.indices.begin(), quantized.indices.end(), logo.pixels.begin());
    if (options.band) {
        auto const colours = band_colours();
        std::copy(colours.begin(), colours.end(), logo.palette.begin() + band_first_entry);
        for (int row = 0; row < band_rows; ++row)
            for (int x = 0; x < logo_width; ++x)
                logo.pixels[static_cast<std::size_t>(picture_rows + row) * logo_width + static_cast<std::size_t>(x)]
                    = band_entry(x, row);
        logo.cycle_start = band_first_entry;
    }
    return logo;
}

}
