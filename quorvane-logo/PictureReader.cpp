#include "quorvane-logo/PictureReader.h"

#include "platform/vcl/graphics/BitmapDecoder.h"
#include "quorvane-logo/FileBytes.h"

#include <FL/Fl_GIF_Image.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace logo {

namespace {

using Bytes = std::vector<std::uint8_t>;

bool starts_with(Bytes const& bytes, std::string_view magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
               [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Channel data of 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA) bytes a
// pixel, laid over black.
vcl::PixelImage from_fltk(Fl_RGB_Image const& image, std::string const& path)
{
    int const depth = image.d();
    if (image.w() <= 0 || image.h() <= 0 || depth < 1 || depth > 4 || image.array == nullptr)
        throw PictureError("cannot decode " + path);
    std::size_t const line = image.ld() != 0 ? static_cast<std::size_t>(image.ld())
                                             : static_cast<std::size_t>(image.w()) * static_cast<std::size_t>(depth);
    vcl::PixelImage out;
    out.width = image.w();
    out.height = image.h();
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t const* from = image.array + static_cast<std::size_t>(y) * line;
        std::uint8_t* to = out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) * 4;
        for (int x = 0; x < out.width; ++x, from += depth, to += 4) {
            bool const grey = depth <= 2;
            unsigned const alpha = (depth == 2 || depth == 4) ? from[depth - 1] : 255u;
            for (int channel = 0; channel < 3; ++channel) {
                unsigned const value = grey ? from[0] : from[channel];
                to[channel] = static_cast<std::uint8_t>((value * alpha + 127) / 255);
            }
            to[3] = 255;
        }
    }
    return out;
}

vcl::PixelImage from_bitmap(Bytes const& bytes, std::string const& path)
{
    std::optional<vcl::PixelImage> decoded;
    if (bytes.size() > 14) {
        std::uint32_t const offset = std::uint32_t { bytes[10] } | std::uint32_t { bytes[11] } << 8
            | std::uint32_t { bytes[12] } << 16 | std::uint32_t { bytes[13] } << 24;
        decoded = vcl::decode_bitmap(std::span<std::uint8_t const>(bytes).subspan(14), offset);
    }
    if (!decoded)
        throw PictureError("cannot decode the bitmap " + path);
    // Pixels that a run-length stream leaves unset are transparent.
    for (std::size_t at = 0; at < decoded->rgba.size(); at += 4) {
        unsigned const alpha = decoded->rgba[at + 3];
        for (std::size_t channel = 0; channel < 3; ++channel)
            decoded->rgba[at + channel] = static_cast<std::uint8_t>((decoded->rgba[at + channel] * alpha + 127) / 255);
        decoded->rgba[at + 3] = 255;
    }
    return std::move(*decoded);
}

}

vcl::PixelImage read_picture(std::string const& path)
{
    Bytes bytes;
    try {
        bytes = read_file_bytes(path);
    } catch (FileError const& error) {
        throw PictureError(error.what());
    }
    if (starts_with(bytes, "BM"))
        return from_bitmap(bytes, path);
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n")) {
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
            throw PictureError(path + " is too large");
        Fl_PNG_Image image(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        return from_fltk(image, path);
    }
    if (starts_with(bytes, "\xFF\xD8\xFF")) {
        // The reader from memory is not told the data's length, so a cut
        // JPEG would be read past its end; the reader from a file stops.
        Fl_JPEG_Image image(path.c_str());
        return from_fltk(image, path);
    }
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) {
        Fl_GIF_Image gif(path.c_str());
        if (gif.w() <= 0 || gif.h() <= 0)
            throw PictureError("cannot decode " + path);
        Fl_RGB_Image image(&gif);
        return from_fltk(image, path);
    }
    throw PictureError(path + " is not a PNG, JPEG, GIF or BMP picture");
}

}
