// SPDX-License-Identifier: GPL-3.0-or-later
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

std::uint32_t big_endian_u16(Bytes const& bytes, std::size_t at)
{
    return std::uint32_t { bytes[at] } << 8 | bytes[at + 1];
}

std::uint32_t little_endian_u16(Bytes const& bytes, std::size_t at)
{
    return std::uint32_t { bytes[at] } | std::uint32_t { bytes[at + 1] } << 8;
}

struct Size {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The size a PNG says it has, in its first chunk.
std::optional<Size> png_size(Bytes const& bytes)
{
    if (bytes.size() < 24)
        return std::nullopt;
    return Size { big_endian_u16(bytes, 16) << 16 | big_endian_u16(bytes, 18),
        big_endian_u16(bytes, 20) << 16 | big_endian_u16(bytes, 22) };
}

// The size of a JPEG's frame, from its first start-of-frame marker.
std::optional<Size> jpeg_size(Bytes const& bytes)
{
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        std::uint8_t const marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        bool const start_of_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (start_of_frame) {
            if (at + 9 > bytes.size())
                return std::nullopt;
            return Size { big_endian_u16(bytes, at + 7), big_endian_u16(bytes, at + 5) };
        }
        at += 2 + big_endian_u16(bytes, at + 2);
    }
    return std::nullopt;
}

// The size of a GIF's first image, found behind its colour table and any
// extension blocks.
std::optional<Size> gif_size(Bytes const& bytes)
{
    if (bytes.size() < 13)
        return std::nullopt;
    std::size_t at = 13;
    if (bytes[10] & 0x80)
        at += 3u << ((bytes[10] & 7) + 1);
    while (at < bytes.size()) {
        if (bytes[at] == 0x2C) {
            if (at + 9 > bytes.size())
                return std::nullopt;
            return Size { little_endian_u16(bytes, at + 5), little_endian_u16(bytes, at + 7) };
        }
        if (bytes[at] != 0x21 || at + 2 >= bytes.size())
            return std::nullopt;
        at += 2;
        while (at < bytes.size() && bytes[at] != 0)
            at += 1 + std::size_t { bytes[at] };
        ++at;
    }
    return std::nullopt;
}

// The readers make room for every pixel before they read one, so a small
// file that claims a huge picture would take all the memory there is.
// Pictures are held to the bitmap decoder's limits.
void refuse_huge(std::optional<Size> const& size, std::string const& path)
{
    if (!size)
        return; // the reader will find the file broken
    if (size->width > static_cast<std::uint64_t>(vcl::max_bitmap_side)
        || size->height > static_cast<std::uint64_t>(vcl::max_bitmap_side)
        || size->width * size->height > static_cast<std::uint64_t>(vcl::max_bitmap_pixels))
        throw PictureError(path + " is too large a picture (" + std::to_string(size->width) + " x "
            + std::to_string(size->height) + " pixels; at most 32768 a side and 64 Mi in all)");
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
        refuse_huge(png_size(bytes), path);
        Fl_PNG_Image image(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        return from_fltk(image, path);
    }
    if (starts_with(bytes, "\xFF\xD8\xFF")) {
        refuse_huge(jpeg_size(bytes), path);
        // The reader from memory is not told the data's length, so a cut
        // JPEG would be read past its end; the reader from a file stops.
        Fl_JPEG_Image image(path.c_str());
        return from_fltk(image, path);
    }
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) {
        refuse_huge(gif_size(bytes), path);
        Fl_GIF_Image gif(path.c_str());
        if (gif.w() <= 0 || gif.h() <= 0)
            throw PictureError("cannot decode " + path);
        Fl_RGB_Image image(&gif);
        return from_fltk(image, path);
    }
    throw PictureError(path + " is not a PNG, JPEG, GIF or BMP picture");
}

}
