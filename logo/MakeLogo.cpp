// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/MakeLogo.h"

#include "logo/Band.h"
#include "logo/Quantize.h"
#include "logo/Resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace logo {

namespace {

// How much wider than tall a stored pixel shows on the screen.
constexpr double pixel_aspect = screen_aspect * logo_height / logo_width;

// The part of the picture that covers an area of the given shape, cut to
// it as the screen shows it: x, y, width, height in source pixels.
std::array<double, 4> fill_crop(int picture_width, int picture_height, double area_shape)
{
    double const picture_shape = static_cast<double>(picture_width) / picture_height;
    double crop_width = picture_width;
    double crop_height = picture_height;
    if (picture_shape > area_shape)
        crop_width = picture_height * area_shape;
    else
        crop_height = picture_width / area_shape;
    return { (picture_width - crop_width) / 2, (picture_height - crop_height) / 2, crop_width, crop_height };
}

template <typename Resampler>
Resampler fill_area(PictureRows const& picture, double area_shape, int width, int height)
{
    auto const crop = fill_crop(picture.width, picture.height, area_shape);
    return Resampler(picture.width, picture.height, crop[0], crop[1], crop[2], crop[3], width, height);
}

// Every row any of `resamplers` needs, read once and given to each.
template <typename... Resamplers>
void read_into(PictureRows const& picture, Resamplers&... resamplers)
{
    picture.read([&](int row) { return (resamplers.needs(row) || ...); },
        [&](int row, std::span<std::uint8_t const> rgba) { (resamplers.add_row(row, rgba), ...); });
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
vcl::PixelImage blurred_border(vcl::PixelImage border)
{
    int const radius = std::max(1, std::min(border.width, border.height) / 16);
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

// Where a fitted picture lies in an area of `width` by `height` logo
// pixels, exactly, in fractions of a pixel: all of it, keeping its shape on
// the screen, centred. For a 16:10 picture that is stored rows 33.33 to
// 366.67, as the screen puts it.
struct ExactArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    // The whole pixels it touches.
    int first_column = 0;
    int end_column = 0;
    int first_row = 0;
    int end_row = 0;

    // How much of logo pixel (x, y) the picture covers, 0 to 1.
    double coverage(int x, int y) const { return along(x, left, width) * along(y, top, height); }

private:
    static double along(int i, double start, double length)
    {
        return std::clamp(std::min(i + 1.0, start + length) - std::max(static_cast<double>(i), start), 0.0, 1.0);
    }
};

ExactArea fit_area(int picture_width, int picture_height, int width, int height)
{
    double const area_shape = static_cast<double>(width) / height * pixel_aspect;
    double const picture_shape = static_cast<double>(picture_width) / picture_height;
    ExactArea area;
    area.width = width;
    area.height = height;
    if (picture_shape > area_shape)
        area.height = std::clamp(width * pixel_aspect / picture_shape, 1.0, static_cast<double>(height));
    else
        area.width = std::clamp(height * picture_shape / pixel_aspect, 1.0, static_cast<double>(width));
    area.left = (width - area.width) / 2;
    area.top = (height - area.height) / 2;
    // A hair of rounding is no pixel of its own.
    constexpr double hair = 1e-9;
    area.first_column = std::clamp(static_cast<int>(std::floor(area.left + hair)), 0, width - 1);
    area.end_column = std::clamp(static_cast<int>(std::ceil(area.left + area.width - hair)), area.first_column + 1, width);
    area.first_row = std::clamp(static_cast<int>(std::floor(area.top + hair)), 0, height - 1);
    area.end_row = std::clamp(static_cast<int>(std::ceil(area.top + area.height - hair)), area.first_row + 1, height);
    return area;
}

}

PictureRows rows_of(vcl::PixelImage const& picture)
{
    return { picture.width, picture.height, [&picture](RowWanted const& wanted, RowTaker const& take) {
                auto const row_bytes = static_cast<std::size_t>(picture.width) * 4;
                for (int row = 0; row < picture.height; ++row)
                    if (wanted(row))
                        take(row, std::span(picture.rgba).subspan(static_cast<std::size_t>(row) * row_bytes, row_bytes));
            } };
}

vcl::PixelImage lay_out_picture(vcl::PixelImage const& picture, Framing framing, int width, int height, Border border)
{
    return lay_out_picture(rows_of(picture), framing, width, height, border);
}

vcl::PixelImage lay_out_picture(PictureRows const& picture, Framing framing, int width, int height, Border border)
{
    // Shapes as the screen shows them, width over height.
    double const area_shape = static_cast<double>(width) / height * pixel_aspect;
    if (framing == Framing::Fill) {
        auto filled = fill_area<ScreenResampler>(picture, area_shape, width, height);
        read_into(picture, filled);
        return std::move(filled).finish();
    }

    // The picture is resampled in its exact place: the pixels it touches
    // read it where the screen puts it, and a pixel it covers in part is
    // that part picture and the rest border. The blurred border is made of
    // the same rows, read in the same pass.
    ExactArea const area = fit_area(picture.width, picture.height, width, height);
    int const columns = area.end_column - area.first_column;
    int const rows = area.end_row - area.first_row;
    double const scale_x = picture.width / area.width;
    double const scale_y = picture.height / area.height;
    ScreenResampler placed(picture.width, picture.height, (area.first_column - area.left) * scale_x,
        (area.first_row - area.top) * scale_y, columns * scale_x, rows * scale_y, columns, rows);
    bool const whole = columns == width && rows == height && area.coverage(0, 0) == 1
        && area.coverage(width - 1, height - 1) == 1;
    vcl::PixelImage out;
    if (!whole && border == Border::Blurred) {
        // Blurred, the border needs no more than one pass of the window.
        auto behind = fill_area<RowResampler>(picture, area_shape, width, height);
        read_into(picture, placed, behind);
        out = blurred_border(behind.finish());
    } else {
        read_into(picture, placed);
    }
    vcl::PixelImage const scaled = std::move(placed).finish();
    if (whole)
        return scaled;

    if (border != Border::Blurred) {
        out.width = width;
        out.height = height;
        out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        for (std::size_t i = 3; i < out.rgba.size(); i += 4)
            out.rgba[i] = 255;
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            double const covered = area.coverage(area.first_column + x, area.first_row + y);
            std::uint8_t const* from = scaled.rgba.data() + (static_cast<std::size_t>(y) * columns + x) * 4;
            std::uint8_t* to = out.rgba.data()
                + (static_cast<std::size_t>(area.first_row + y) * width + area.first_column + x) * 4;
            if (covered >= 1) {
                std::copy_n(from, 4, to);
                continue;
            }
            for (std::size_t c = 0; c < 3; ++c)
                to[c] = static_cast<std::uint8_t>(std::lround(from[c] * covered + to[c] * (1 - covered)));
            to[3] = 255;
        }
    }
    return out;
}

Logo make_logo(vcl::PixelImage const& picture, MakeOptions const& options)
{
    return make_logo(rows_of(picture), options);
}

Logo make_logo(PictureRows const& picture, MakeOptions const& options)
{
    int const picture_rows = options.band ? logo_height - band_rows : logo_height;
    vcl::PixelImage const laid_out = lay_out_picture(picture, options.framing, logo_width, picture_rows, options.border);
    // The colours are chosen for the picture: a blurred border, which
    // matters little, counts a sixteenth as much, so that it takes few
    // entries of the palette from the picture.
    std::vector<std::uint8_t> importance;
    if (options.framing == Framing::Fit && options.border == Border::Blurred) {
        ExactArea const area = fit_area(picture.width, picture.height, logo_width, picture_rows);
        importance.assign(static_cast<std::size_t>(logo_width) * static_cast<std::size_t>(picture_rows), 16);
        for (int y = area.first_row; y < area.end_row; ++y)
            for (int x = area.first_column; x < area.end_column; ++x)
                importance[static_cast<std::size_t>(y) * logo_width + static_cast<std::size_t>(x)]
                    = static_cast<std::uint8_t>(std::lround(16 + 239 * area.coverage(x, y)));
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
