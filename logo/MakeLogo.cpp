// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/MakeLogo.h"

#include "logo/Band.h"
#include "logo/Quantize.h"
#include "logo/Resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace logo {

namespace {

// How much wider than tall a stored pixel shows on the screen.
constexpr double pixel_aspect = screen_aspect * logo_height / logo_width;

// The picture cut to the area's shape, as the screen shows it, and scaled
// to cover it.
vcl::PixelImage fill_area(vcl::PixelImage const& picture, double area_shape, int width, int height)
{
    double const picture_shape = static_cast<double>(picture.width) / picture.height;
    double crop_width = picture.width;
    double crop_height = picture.height;
    if (picture_shape > area_shape)
        crop_width = picture.height * area_shape;
    else
        crop_height = picture.width / area_shape;
    return resample(picture, (picture.width - crop_width) / 2, (picture.height - crop_height) / 2, crop_width,
        crop_height, width, height);
}

// One pass of a box blur of `radius` along the rows (or the columns) of the
// image's colour channels; pixels past an edge read the edge's pixel.
void box_blur(vcl::PixelImage& image, int radius, bool rows)
{
    int const length = rows ? image.width : image.height;
    int const lines = rows ? image.height : image.width;
    std::size_t const step = rows ? 4 : static_cast<std::size_t>(image.width) * 4;
    std::size_t const line_step = rows ? static_cast<std::size_t>(image.width) * 4 : 4;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(length) * 3);
    std::uint32_t const count = static_cast<std::uint32_t>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        std::uint8_t* const start = image.rgba.data() + static_cast<std::size_t>(l) * line_step;
        for (int i = 0; i < length; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                line[static_cast<std::size_t>(i) * 3 + c] = start[static_cast<std::size_t>(i) * step + c];
        auto at = [&](int i, std::size_t c) { return line[static_cast<std::size_t>(std::clamp(i, 0, length - 1)) * 3 + c]; };
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint32_t sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i, c);
            for (int i = 0; i < length; ++i) {
                start[static_cast<std::size_t>(i) * step + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
                sum += at(i + radius + 1, c);
                sum -= at(i - radius, c);
            }
        }
    }
}

// The border behind a fitted picture: the picture covering the area, blurred
// to a few soft patches of its colours (three box passes are close to a
// Gaussian) and darkened to half, so that the picture stands out in front.
vcl::PixelImage blurred_border(vcl::PixelImage const& picture, double area_shape, int width, int height)
{
    vcl::PixelImage border = fill_area(picture, area_shape, width, height);
    int const radius = std::max(1, std::min(width, height) / 16);
    for (int pass = 0; pass < 3; ++pass) {
        box_blur(border, radius, true);
        box_blur(border, radius, false);
    }
    for (std::size_t i = 0; i < border.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c)
            border.rgba[i + c] = static_cast<std::uint8_t>(border.rgba[i + c] / 2);
        border.rgba[i + 3] = 255;
    }
    return border;
}

}

namespace {

struct Area {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where a fitted picture lies in an area of `width` by `height` logo
// pixels: all of it, keeping its shape on the screen, centred.
Area fit_area(vcl::PixelImage const& picture, int width, int height)
{
    double const area_shape = static_cast<double>(width) / height * pixel_aspect;
    double const picture_shape = static_cast<double>(picture.width) / picture.height;
    Area area { 0, 0, width, height };
    if (picture_shape > area_shape)
        area.height = std::clamp(static_cast<int>(std::lround(width * pixel_aspect / picture_shape)), 1, height);
    else
        area.width = std::clamp(static_cast<int>(std::lround(height * picture_shape / pixel_aspect)), 1, width);
    area.left = (width - area.width) / 2;
    area.top = (height - area.height) / 2;
    return area;
}

}

vcl::PixelImage lay_out_picture(vcl::PixelImage const& picture, Framing framing, int width, int height, Border border)
{
    // Shapes as the screen shows them, width over height.
    double const area_shape = static_cast<double>(width) / height * pixel_aspect;
    if (framing == Framing::Fill)
        return fill_area(picture, area_shape, width, height);

    Area const area = fit_area(picture, width, height);
    vcl::PixelImage const scaled = resample(picture, 0, 0, picture.width, picture.height, area.width, area.height);
    if (area.width == width && area.height == height)
        return scaled;

    vcl::PixelImage out;
    if (border == Border::Blurred) {
        out = blurred_border(picture, area_shape, width, height);
    } else {
        out.width = width;
        out.height = height;
        out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        for (std::size_t i = 3; i < out.rgba.size(); i += 4)
            out.rgba[i] = 255;
    }
    for (int y = 0; y < area.height; ++y)
        std::copy_n(scaled.rgba.begin() + static_cast<std::ptrdiff_t>(y) * area.width * 4, area.width * 4,
            out.rgba.begin() + (static_cast<std::ptrdiff_t>(area.top + y) * width + area.left) * 4);
    return out;
}

Logo make_logo(vcl::PixelImage const& picture, MakeOptions const& options)
{
    int const picture_rows = options.band ? logo_height - band_rows : logo_height;
    vcl::PixelImage const laid_out = lay_out_picture(picture, options.framing, logo_width, picture_rows, options.border);
    // The colours are chosen for the picture: a blurred border, which
    // matters little, counts a sixteenth as much, so that it takes few
    // entries of the palette from the picture.
    std::vector<std::uint8_t> importance;
    if (options.framing == Framing::Fit && options.border == Border::Blurred) {
        Area const area = fit_area(picture, logo_width, picture_rows);
        importance.assign(static_cast<std::size_t>(logo_width) * static_cast<std::size_t>(picture_rows), 16);
        for (int y = area.top; y < area.top + area.height; ++y)
            std::fill_n(importance.begin() + static_cast<std::ptrdiff_t>(y) * logo_width + area.left, area.width, 255);
    }
    QuantizedPicture const quantized
        = quantize(laid_out, options.band ? band_first_entry : palette_entries, importance);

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
