// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - PNG files of the desktop's icons, written and read with libpng.
#include "install/PngFile.h"

#include <png.h>

#include <cstddef>

namespace desktop {

std::string WritePng(vcl::PixelImage const& image, std::string const& path)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // libpng writes no time or text chunks here, so the same icon always
    // gives the same bytes.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr))
        return png.message[0] ? png.message : "cannot write the file";
    return {};
}

}
