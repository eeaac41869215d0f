// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: one picture reader on any bytes, built once for each kind
// (FUZZ_GIF, FUZZ_PNG, FUZZ_JPEG or FUZZ_BMP). The input is the whole file.
// Besides the sanitizers' checks, the target stops on a picture that breaks
// the limits every reader keeps, and on any error but PictureError.
#include "quorvane-logo/BmpReader.h"
#include "quorvane-logo/GifReader.h"
#include "quorvane-logo/JpegReader.h"
#include "quorvane-logo/PictureLimits.h"
#include "quorvane-logo/PngReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

vcl::PixelImage read(std::span<std::uint8_t const> bytes)
{
#if defined(FUZZ_GIF)
    return companion::read_gif(bytes, "input");
#elif defined(FUZZ_PNG)
    return companion::read_png(bytes, "input");
#elif defined(FUZZ_JPEG)
    return companion::read_jpeg(bytes, "input");
#elif defined(FUZZ_BMP)
    return companion::read_bmp(bytes, "input");
#else
#error "name the reader: FUZZ_GIF, FUZZ_PNG, FUZZ_JPEG or FUZZ_BMP"
#endif
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    vcl::PixelImage image;
    try {
        image = read(std::span<std::uint8_t const>(data, size));
    } catch (companion::PictureError const&) {
        return 0;
    }
    bool const sane = image.width > 0 && image.height > 0 && image.width <= companion::max_picture_side
        && image.height <= companion::max_picture_side
        && std::int64_t { image.width } * image.height <= companion::max_picture_pixels
        && image.rgba.size() == std::size_t(image.width) * std::size_t(image.height) * 4;
    if (!sane) {
        std::fprintf(stderr, "reader_fuzz: a picture of %d x %d with %zu bytes\n", image.width, image.height,
            image.rgba.size());
        std::abort();
    }
    return 0;
}
