// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/Resample.h"

#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace logo {

namespace {

struct ImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

pixman_fixed_t fixed(double value)
{
    return pixman_double_to_fixed(value);
}

// The decoded pixels are red, green, blue, alpha in memory: on a
// little-endian machine that is pixman's a8b8g8r8 word.
constexpr pixman_format_code_t rgba_format = PIXMAN_a8b8g8r8;

Image wrap(vcl::PixelImage& image)
{
    Image wrapped(pixman_image_create_bits(rgba_format, image.width, image.height,
        reinterpret_cast<std::uint32_t*>(image.rgba.data()), image.width * 4));
    if (!wrapped)
        throw std::bad_alloc();
    return wrapped;
}

// The mean of each `factor_x` by `factor_y` block of pixels; the columns and
// rows left over at the right and bottom edges, fewer than a block, are
// dropped.
vcl::PixelImage shrink_by_blocks(vcl::PixelImage const& source, int factor_x, int factor_y)
{
    vcl::PixelImage out;
    out.width = source.width / factor_x;
    out.height = source.height / factor_y;
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(out.width) * 4);
    auto const count = static_cast<std::uint32_t>(factor_x * factor_y);
    for (int row = 0; row < out.height; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = row * factor_y; y < (row + 1) * factor_y; ++y) {
            std::uint8_t const* from = source.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width) * 4;
            for (int x = 0; x < out.width * factor_x; ++x)
                for (std::size_t channel = 0; channel < 4; ++channel)
                    sums[static_cast<std::size_t>(x / factor_x) * 4 + channel] += from[static_cast<std::size_t>(x) * 4 + channel];
        }
        std::uint8_t* to = out.rgba.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width) * 4;
        for (std::size_t i = 0; i < sums.size(); ++i)
            to[i] = static_cast<std::uint8_t>((sums[i] + count / 2) / count);
    }
    return out;
}

// Each pixel repeated `factor_x` times across and `factor_y` times down.
vcl::PixelImage enlarge_by_blocks(vcl::PixelImage const& source, int factor_x, int factor_y)
{
    vcl::PixelImage out;
    out.width = source.width * factor_x;
    out.height = source.height * factor_y;
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    auto const out_row = static_cast<std::size_t>(out.width) * 4;
    for (int y = 0; y < source.height; ++y) {
        std::uint8_t const* from = source.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.width) * 4;
        std::uint8_t* to = out.rgba.data() + static_cast<std::size_t>(y * factor_y) * out_row;
        for (int x = 0; x < source.width; ++x, from += 4)
            for (int copy = 0; copy < factor_x; ++copy, to += 4)
                std::copy_n(from, 4, to);
        for (int copy = 1; copy < factor_y; ++copy)
            std::copy_n(out.rgba.data() + static_cast<std::size_t>(y * factor_y) * out_row, out_row,
                out.rgba.data() + static_cast<std::size_t>(y * factor_y + copy) * out_row);
    }
    return out;
}

}

vcl::PixelImage resample(vcl::PixelImage const& source, double x, double y, double width, double height,
    int out_width, int out_height, Filter filter)
{
    static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian");
    vcl::PixelImage out;
    out.width = out_width;
    out.height = out_height;
    out.rgba.assign(static_cast<std::size_t>(out_width) * static_cast<std::size_t>(out_height) * 4, 0);
    if (out_width <= 0 || out_height <= 0 || source.width <= 0 || source.height <= 0)
        return out;

    // pixman applies the two passes of its filter as one kernel, whose cost
    // a pixel grows with the square of the scale: a photo shrunk to a logo
    // would take seconds. Block means take it most of the way first, which
    // is what the filter would do there anyway, and leave the filter a
    // scale of 2 to 4 to finish with.
    if (filter == Filter::Smooth) {
        double const scale_x = width / out_width;
        double const scale_y = height / out_height;
        int const factor_x = scale_x >= 4 ? static_cast<int>(scale_x / 2) : 1;
        int const factor_y = scale_y >= 4 ? static_cast<int>(scale_y / 2) : 1;
        if (factor_x > 1 || factor_y > 1)
            return resample(shrink_by_blocks(source, factor_x, factor_y), x / factor_x, y / factor_y,
                width / factor_x, height / factor_y, out_width, out_height, filter);
    }

    // Sharp: each pixel repeated a whole number of times, as near the size
    // asked as that comes, and the rest of the way bilinear, which blurs
    // only the seams between pixels. The exact filter for this, a box over
    // boxes through the convolution, costs ten times as much a frame.
    if (filter == Filter::Sharp) {
        int const factor_x = std::max(1, static_cast<int>(out_width / width));
        int const factor_y = std::max(1, static_cast<int>(out_height / height));
        if (factor_x > 1 || factor_y > 1)
            return resample(enlarge_by_blocks(source, factor_x, factor_y), x * factor_x, y * factor_y,
                width * factor_x, height * factor_y, out_width, out_height, filter);
    }

    // pixman reads the source through this pointer only.
    vcl::PixelImage& readable = const_cast<vcl::PixelImage&>(source);
    Image from = wrap(readable);
    Image to = wrap(out);

    double const scale_x = width / out_width;
    double const scale_y = height / out_height;
    pixman_transform_t transform {};
    transform.matrix[0][0] = fixed(scale_x);
    transform.matrix[0][2] = fixed(x);
    transform.matrix[1][1] = fixed(scale_y);
    transform.matrix[1][2] = fixed(y);
    transform.matrix[2][2] = pixman_fixed_1;
    pixman_image_set_transform(from.get(), &transform);
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);

    if (filter == Filter::Sharp) {
        pixman_image_set_filter(from.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    } else {
        // When shrinking, each output pixel gathers the source pixels it
        // covers through a Lanczos window; when enlarging, it reads between
        // its nearest source pixels.
        auto sample = [](double scale) { return scale > 1.0 ? PIXMAN_KERNEL_LANCZOS2 : PIXMAN_KERNEL_IMPULSE; };
        int values = 0;
        pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(&values,
            fixed(std::max(scale_x, 1.0)), fixed(std::max(scale_y, 1.0)), PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_LINEAR,
            sample(scale_x), sample(scale_y), 4, 4);
        if (!parameters)
            throw std::bad_alloc();
        pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, values);
        std::free(parameters);
    }

    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0, out_width, out_height);
    return out;
}

}
