// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/PictureReader.h"

#include "quorvane-logo/BmpReader.h"
#include "quorvane-logo/FileBytes.h"
#include "quorvane-logo/GifReader.h"
#include "quorvane-logo/JpegReader.h"
#include "quorvane-logo/PngReader.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace companion {

namespace {

using Bytes = std::span<std::uint8_t const>;

bool starts_with(Bytes bytes, std::string_view magic)
{
    // The length test keeps std::equal from running past a short or empty input. The cast is
    // needed where char is signed: '\x89' would be -119 there and never equal the byte 137.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
               [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

using Reader = vcl::PixelImage (*)(std::span<std::uint8_t const>, std::string const&, PictureWarnings&);

// Null means that no reader knows the kind; read_picture turns it into an error and
// is_picture_read into false. A magic with a zero byte in it could not be added as a plain
// literal, since string_view would end there.
Reader reader_for(Bytes bytes)
{
    if (starts_with(bytes, "BM"))
        return read_bmp;
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n"))
        return read_png;
    if (starts_with(bytes, "\xFF\xD8\xFF"))
        return read_jpeg;
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a"))
        return read_gif;
    return nullptr;
}

void lay_over_black(vcl::PixelImage& image)
{
    for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
        unsigned const alpha = image.rgba[at + 3];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100. Alpha 255 leaves a channel as it was and alpha 0 gives 0.
        for (std::size_t channel = 0; channel < 3; ++channel)
            image.rgba[at + channel] = static_cast<std::uint8_t>((image.rgba[at + channel] * alpha + 127) / 255);
        image.rgba[at + 3] = 255;
    }
}

}

vcl::PixelImage read_picture(std::string const& path)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = read_file_bytes(path);
    } catch (FileError const& error) {
        // Rethrown as PictureError so that callers have one type to catch. The warnings gathered
        // below are dropped in this overload.
        throw PictureError(error.what());
    }
    PictureWarnings warnings;
    return read_picture(bytes, path, warnings);
}

vcl::PixelImage read_picture(Bytes bytes, std::string const& name, PictureWarnings& warnings)
{
    Reader const reader = reader_for(bytes);
    if (!reader)
        throw PictureError(name + " is not a PNG, JPEG, GIF or BMP picture");
    vcl::PixelImage image = reader(bytes, name, warnings);
    lay_over_black(image);
    return image;
}

bool is_picture_read(Bytes bytes)
{
    // Only the magic is compared, so a damaged picture still gives true and may fail in
    // read_picture.
    return reader_for(bytes) != nullptr;
}

}
