// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/Resample.h"

#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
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

// The Lanczos window of three lobes, Lanczos3: sinc(x) sinc(x / 3) for
// |x| < 3.
double lanczos3(double x)
{
    constexpr double pi = 3.14159265358979323846;
    x = std::abs(x);
    if (x < 1e-8)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    double const a = pi * x;
    return 3.0 * std::sin(a) * std::sin(a / 3.0) / (a * a);
}

// The weights by which the output pixels along one axis gather the source
// pixels, as a run of taps each: output pixel i covers source pixels
// `offset` + `scale` i to `offset` + `scale` (i + 1), and reads a
// Lanczos3 window centred there, stretched by the scale when shrinking so
// that it gathers all the pixels it covers. Taps past the source's ends
// read its edge pixel.
struct Taps {
    int count = 0; // taps an output pixel
    std::vector<int> first; // the first tap's source index, an output pixel
    std::vector<float> weights; // `count` a pixel, summing to 1
};

Taps make_taps(double offset, double length, int out_size)
{
    double const scale = length / out_size;
    double const stretch = std::max(scale, 1.0);
    double const support = 3.0 * stretch;
    Taps taps;
    taps.count = static_cast<int>(std::ceil(2 * support)) + 1;
    taps.first.resize(static_cast<std::size_t>(out_size));
    taps.weights.resize(static_cast<std::size_t>(out_size) * static_cast<std::size_t>(taps.count));
    for (int i = 0; i < out_size; ++i) {
        double const centre = offset + (i + 0.5) * scale;
        int const first = static_cast<int>(std::floor(centre - support + 0.5));
        taps.first[static_cast<std::size_t>(i)] = first;
        float* weights = taps.weights.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(taps.count);
        double sum = 0;
        for (int k = 0; k < taps.count; ++k) {
            double const w = lanczos3((first + k + 0.5 - centre) / stretch);
            weights[k] = static_cast<float>(w);
            sum += w;
        }
        for (int k = 0; k < taps.count; ++k)
            weights[k] = static_cast<float>(weights[k] / sum);
    }
    return taps;
}

int clamp_index(int index, int size)
{
    return std::clamp(index, 0, size - 1);
}

// A Lanczos filter's lobes overshoot at a strong edge, below 0 on its dark
// side and above 255 on its bright one; each result is clamped to the range
// a channel holds, so that an overshoot stays black or white instead of
// turning round into a bright or a dark speck.
std::uint8_t to_channel(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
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

RowResampler::RowResampler(int source_width, int source_height, double x, double y, double width, double height,
    int out_width, int out_height)
    : m_source_width(source_width)
    , m_out_width(out_width)
    , m_out_height(out_height)
{
    // Two passes of the Lanczos3 filter: across each source row the
    // output's columns need, into floating point, then down each output
    // column, a row's share added as it comes.
    Taps const across = make_taps(x, width, out_width);
    Taps const down = make_taps(y, height, out_height);
    m_across_count = across.count;
    m_across_weights = across.weights;
    // The byte offset in a row of each tap of each output column, clamped
    // to the row once here rather than at every row.
    m_across_offsets.resize(across.weights.size());
    for (int i = 0; i < out_width; ++i)
        for (int k = 0; k < across.count; ++k)
            m_across_offsets[static_cast<std::size_t>(i) * static_cast<std::size_t>(across.count) + static_cast<std::size_t>(k)]
                = static_cast<std::uint32_t>(clamp_index(across.first[static_cast<std::size_t>(i)] + k, source_width)) * 4;

    // The source rows the second pass reads, clamped to the picture, and
    // the output rows each reaches, its taps past the edge on the edge's
    // row, in the order of the output rows.
    m_row_first = clamp_index(down.first.front(), source_height);
    int const row_last = clamp_index(down.first.back() + down.count - 1, source_height);
    std::size_t const rows = static_cast<std::size_t>(row_last - m_row_first + 1);
    std::vector<std::size_t> counts(rows, 0);
    for (int j = 0; j < out_height; ++j)
        for (int k = 0; k < down.count; ++k)
            ++counts[static_cast<std::size_t>(clamp_index(down.first[static_cast<std::size_t>(j)] + k, source_height) - m_row_first)];
    m_reach_start.assign(rows + 1, 0);
    for (std::size_t r = 0; r < rows; ++r)
        m_reach_start[r + 1] = m_reach_start[r] + counts[r];
    m_reach.resize(m_reach_start.back());
    std::vector<std::size_t> filled(m_reach_start.begin(), m_reach_start.end() - 1);
    for (int j = 0; j < out_height; ++j) {
        float const* weights = down.weights.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(down.count);
        for (int k = 0; k < down.count; ++k) {
            auto const r = static_cast<std::size_t>(clamp_index(down.first[static_cast<std::size_t>(j)] + k, source_height) - m_row_first);
            m_reach[filled[r]++] = { j, weights[k] };
        }
    }
    auto const out_row = static_cast<std::size_t>(out_width) * 4;
    m_line.resize(out_row);
    m_sum.assign(static_cast<std::size_t>(out_height) * out_row, 0.0f);
}

bool RowResampler::needs(int row) const
{
    return row >= m_row_first && row - m_row_first < static_cast<int>(m_reach_start.size()) - 1;
}

template <typename Channel>
void RowResampler::add(int row, std::span<Channel const> rgba)
{
    if (!needs(row) || rgba.size() < static_cast<std::size_t>(m_source_width) * 4)
        return;
    Channel const* from = rgba.data();
    for (int i = 0; i < m_out_width; ++i) {
        float red = 0, green = 0, blue = 0, alpha = 0;
        std::size_t const start = static_cast<std::size_t>(i) * static_cast<std::size_t>(m_across_count);
        float const* weights = m_across_weights.data() + start;
        std::uint32_t const* at = m_across_offsets.data() + start;
        for (int k = 0; k < m_across_count; ++k) {
            Channel const* pixel = from + at[k];
            float const weight = weights[k];
            red += weight * pixel[0];
            green += weight * pixel[1];
            blue += weight * pixel[2];
            alpha += weight * pixel[3];
        }
        float* out = m_line.data() + static_cast<std::size_t>(i) * 4;
        out[0] = red;
        out[1] = green;
        out[2] = blue;
        out[3] = alpha;
    }
    auto const r = static_cast<std::size_t>(row - m_row_first);
    std::size_t const out_row = m_line.size();
    for (std::size_t n = m_reach_start[r]; n < m_reach_start[r + 1]; ++n) {
        float* sum = m_sum.data() + static_cast<std::size_t>(m_reach[n].out_row) * out_row;
        float const weight = m_reach[n].weight;
        for (std::size_t i = 0; i < out_row; ++i)
            sum[i] += weight * m_line[i];
    }
}

void RowResampler::add_row(int row, std::span<std::uint8_t const> rgba)
{
    add(row, rgba);
}

void RowResampler::add_row(int row, std::span<float const> rgba)
{
    add(row, rgba);
}

std::vector<float> RowResampler::finish_clamped() &&
{
    for (float& value : m_sum)
        value = std::clamp(value, 0.0f, 255.0f);
    return std::move(m_sum);
}

vcl::PixelImage RowResampler::finish() const
{
    vcl::PixelImage out;
    out.width = m_out_width;
    out.height = m_out_height;
    out.rgba.resize(m_sum.size());
    for (std::size_t i = 0; i < m_sum.size(); ++i)
        out.rgba[i] = to_channel(m_sum[i]);
    return out;
}

ScreenResampler::ScreenResampler(int source_width, int source_height, double x, double y, double width, double height,
    int out_width, int out_height)
    : m_fine(source_width, source_height, x, y, width, height, out_width * fineness, out_height * fineness)
    , m_out_width(out_width)
    , m_out_height(out_height)
{
}

vcl::PixelImage ScreenResampler::finish() &&
{
    int const fine_width = m_out_width * fineness;
    int const fine_height = m_out_height * fineness;
    std::vector<float> const fine = std::move(m_fine).finish_clamped();
    RowResampler coarse(fine_width, fine_height, 0, 0, fine_width, fine_height, m_out_width, m_out_height);
    auto const row_values = static_cast<std::size_t>(fine_width) * 4;
    for (int row = 0; row < fine_height; ++row)
        if (coarse.needs(row))
            coarse.add_row(row, std::span(fine).subspan(static_cast<std::size_t>(row) * row_values, row_values));
    return coarse.finish();
}

vcl::PixelImage resample(vcl::PixelImage const& source, double x, double y, double width, double height,
    int out_width, int out_height, Filter filter)
{
    static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian");
    bool const empty = out_width <= 0 || out_height <= 0 || source.width <= 0 || source.height <= 0;
    if (filter == Filter::Smooth && !empty) {
        ScreenResampler rows(source.width, source.height, x, y, width, height, out_width, out_height);
        auto const row_bytes = static_cast<std::size_t>(source.width) * 4;
        for (int row = 0; row < source.height; ++row)
            if (rows.needs(row))
                rows.add_row(row, std::span(source.rgba).subspan(static_cast<std::size_t>(row) * row_bytes, row_bytes));
        return std::move(rows).finish();
    }
    vcl::PixelImage out;
    out.width = out_width;
    out.height = out_height;
    out.rgba.assign(static_cast<std::size_t>(std::max(out_width, 0)) * static_cast<std::size_t>(std::max(out_height, 0)) * 4, 0);
    if (empty)
        return out;

    // Sharp: each pixel repeated a whole number of times, as near the size
    // asked as that comes, and the rest of the way bilinear, which blurs
    // only the seams between pixels. The exact filter for this, a box over
    // boxes through the convolution, costs ten times as much a frame.
    {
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

    pixman_image_set_filter(from.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);

    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0, out_width, out_height);
    return out;
}

}
