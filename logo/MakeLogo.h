// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - turns a picture into a logo for the boot screen.
//
// The picture is scaled so that it keeps its shape on the 4:3 screen,
// whose stored pixels are 5/3 as wide as tall, then reduced to the
// logo's palette with dithering. With a band, the picture keeps to the
// first 236 entries above the band, and the band at the bottom is drawn in
// the last twenty, which cycle.
#pragma once

#include "logo/LogoFormat.h"
#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <functional>
#include <span>

namespace logo {

enum class Framing {
    // All of the picture, centred, on a border as the Border says.
    Fit,
    // The picture covers the whole area, centred; what sticks out is cut.
    Fill,
};

// What fills the space beside a fitted picture, or above and below it.
enum class Border {
    // The picture itself, filling the area, blurred and darkened, as photo
    // viewers surround a picture: it carries the picture's colours out to
    // the screen's edges without drawing any of its detail.
    Blurred,
    Black,
};

struct MakeOptions {
    Framing framing = Framing::Fit;
    bool band = false;
    Border border = Border::Blurred;
};

// A picture given row by row, so that a large one need not be held whole:
// its size, and `read`, which hands `take` each row (top row 0; `width`
// pixels of four bytes, RGBA) that `wanted` asks for, once, in any order.
// `read` may raise whatever reading the picture raises.
using RowTaker = std::function<void(int row, std::span<std::uint8_t const> rgba)>;
using RowWanted = std::function<bool(int row)>;
struct PictureRows {
    int width = 0;
    int height = 0;
    std::function<void(RowWanted const& wanted, RowTaker const& take)> read;
};

// The rows of a picture held in memory.
PictureRows rows_of(vcl::PixelImage const& picture);

// The picture laid out in an area of `width` by `height` logo pixels, as the
// framing and, for a fit, the border say; its rows are read once.
vcl::PixelImage lay_out_picture(PictureRows const& picture, Framing framing, int width, int height,
    Border border = Border::Blurred);
vcl::PixelImage lay_out_picture(vcl::PixelImage const& picture, Framing framing, int width, int height,
    Border border = Border::Blurred);

Logo make_logo(PictureRows const& picture, MakeOptions const& options);
Logo make_logo(vcl::PixelImage const& picture, MakeOptions const& options);

}
