// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/BmpReader.h"

#include "quorvane-logo/ColourProfile.h"
#include "quorvane-logo/PictureLimits.h"

#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <vector>

namespace companion {

namespace {

// Turns a bitmap file held in memory into RGBA pixels, with vcl::decode_bitmap doing the decoding.
// read_bmp checks lengths and the declared size first, because the byte readers do no bounds
// checks. A file with one of the later headers is rewritten with a 40-byte one before it is
// decoded; its alpha mask and then its embedded profile are applied to the result. Other files go
// to the decoder as they are. When decoding yields nothing, refuse_undecodable works out which
// message to give.
constexpr char kind[] = "BMP";
using Bytes = std::span<std::uint8_t const>;

constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
// "MBED" in the colour-space field of a 124-byte header: the profile is in
// the file.
constexpr std::uint32_t PROFILE_EMBEDDED = 0x4D424544;

// Each of these sizes is at least 52, so bytes 40 to 51, the colour masks, lie inside the header.
bool later_header(std::uint32_t size)
{
    return size == 52 || size == 56 || size == 108 || size == 124;
}

// A held image (the file after its 14-byte header) with a later header,
// rewritten as the decoder reads it, and the file's pixel offset moved to
// match.
struct Rewritten {
    std::vector<std::uint8_t> held;
    // Counted from the start of the file, unlike positions in `held`; empty when the file's own
    // offset points into its headers.
    std::optional<std::uint32_t> pixel_offset;
};

Rewritten as_40_byte_header(Bytes held, std::uint32_t pixel_offset)
{
    std::uint32_t const header_size = win32::read_le32(held, 0);
    std::uint32_t compression = win32::read_le32(held, 16);
    bool const masks = compression == vcl::BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    std::size_t const mask_bytes = masks ? 12 : 0;
    Rewritten out;
    out.held.reserve(held.size() + mask_bytes);
    out.held.assign(held.begin(), held.begin() + vcl::BITMAPINFOHEADER_SIZE);
    win32::write_le32(out.held, 0, vcl::BITMAPINFOHEADER_SIZE);
    if (masks) {
        // The alpha mask is read apart, from the later header.
        win32::write_le32(out.held, 16, vcl::BI_BITFIELDS);
        out.held.insert(out.held.end(), held.begin() + 40, held.begin() + 52);
    }
    out.held.insert(out.held.end(), held.begin() + header_size, held.end());
    std::uint64_t const first_pixel = std::uint64_t { vcl::BITMAPFILEHEADER_SIZE } + header_size;
    if (pixel_offset >= first_pixel)
        out.pixel_offset = static_cast<std::uint32_t>(pixel_offset - header_size + vcl::BITMAPINFOHEADER_SIZE + mask_bytes);
    return out;
}

// Where the decoder finds the pixels of a 40-byte held image: at the file's
// offset when that is past the headers and inside the image, else after the
// colour table.
std::uint64_t pixels_start(vcl::BitmapInfo const& info, std::size_t held_size, std::optional<std::uint32_t> offset)
{
    std::uint64_t const masks = info.compression == vcl::BI_BITFIELDS ? 12 : 0;
    if (offset && *offset >= vcl::BITMAPFILEHEADER_SIZE) {
        std::uint64_t const at = *offset - vcl::BITMAPFILEHEADER_SIZE;
        // An offset of 66 gives 52, just past a 40-byte header and 12 bytes of masks, and is
        // taken.
        if (at >= info.header_size + masks && at < held_size)
            return at;
    }
    return vcl::pixel_data_offset(info);
}

// Sets the alpha of decoded pixels from an alpha mask over the stored ones.
// A bitmap whose alpha is 0 everywhere was written by a program that left
// the bits unused, and stays opaque.
void apply_alpha_mask(Rewritten const& bitmap, std::uint32_t mask, vcl::PixelImage& image)
{
    auto const info = vcl::read_bitmap_info(bitmap.held);
    if (!info || mask == 0 || (info->bit_count != 16 && info->bit_count != 32))
        return;
    int const shift = std::countr_zero(mask);
    std::uint32_t const top = mask >> shift;
    if ((top & (top + 1)) != 0)
        return; // not one run of bits
    std::size_t const bytes_a_pixel = info->bit_count / 8;
    std::size_t const stride = (static_cast<std::size_t>(image.width) * info->bit_count + 31) / 32 * 4;
    std::uint64_t const start = pixels_start(*info, bitmap.held.size(), bitmap.pixel_offset);
    if (start + stride * static_cast<std::uint64_t>(image.height) > bitmap.held.size())
        return;
    bool const top_down = info->height < 0;
    bool any_alpha = false;
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        std::size_t const stored_row = static_cast<std::size_t>(top_down ? y : image.height - 1 - y);
        std::size_t at = static_cast<std::size_t>(start) + stored_row * stride;
        for (int x = 0; x < image.width; ++x, at += bytes_a_pixel) {
            std::uint32_t const pixel = bytes_a_pixel == 4 ? win32::read_le32(bitmap.held, at) : win32::read_le16(bitmap.held, at);
            std::uint64_t const value = (pixel & mask) >> shift;
            auto const level = static_cast<std::uint8_t>((value * 255 + top / 2) / top);
            alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)] = level;
            any_alpha = any_alpha || level != 0;
        }
    }
    if (!any_alpha)
        return;
    for (std::size_t i = 0; i < alpha.size(); ++i)
        image.rgba[i * 4 + 3] = std::min(image.rgba[i * 4 + 3], alpha[i]);
}

// The profile a 124-byte header embeds, counted from the header's start.
// One that lies past the end of the file is left out, with a warning.
Bytes embedded_profile(Bytes held, PictureWarnings& warnings)
{
    if (win32::read_le32(held, 0) != 124 || win32::read_le32(held, 56) != PROFILE_EMBEDDED)
        return {};
    std::uint64_t const at = win32::read_le32(held, 112);
    std::uint64_t const size = win32::read_le32(held, 116);
    if (at + size > held.size()) {
        warnings.push_back(profile_left_out("it would lie past the end of the file"));
        return {};
    }
    return held.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
}

// What a compression value that holds a whole picture of another kind is.
char const* embedded_kind(std::uint32_t compression)
{
    if (compression == 4)
        return "JPEG";
    if (compression == 5)
        return "PNG";
    return nullptr;
}

[[noreturn]] void refuse_undecodable(Bytes held, std::uint32_t pixel_offset, std::string const& name)
{
    auto const info = vcl::read_bitmap_info(held);
    if (info && info->complete && (info->compression == vcl::BI_RGB || info->compression == vcl::BI_BITFIELDS)) {
        std::uint64_t const height = static_cast<std::uint64_t>(std::llabs(info->height));
        std::uint64_t const stride = (static_cast<std::uint64_t>(info->width) * info->bit_count + 31) / 32 * 4;
        std::uint64_t const start = pixels_start(*info, held.size(), pixel_offset);
        if (start + stride * height > held.size())
            refuse_picture(kind, name, "the file is cut short");
    }
    if (!info && held.size() >= 4)
        refuse_picture(kind, name, vcl::info_header_words(win32::read_le32(held, 0)) + ", of a kind not read");
    if (!info || !info->complete)
        refuse_picture(kind, name, "the file is cut short");
    if (char const* inside = embedded_kind(info->compression))
        refuse_picture(kind, name, std::string("it holds a ") + inside + " picture inside the bitmap (compression "
                + std::to_string(info->compression) + "), which is not read");
    refuse_picture(kind, name,
        "the file is damaged or of a kind not read (" + std::to_string(info->bit_count) + " bits a pixel, compression "
            + std::to_string(info->compression) + ")");
}


// A run-length stream that the decoder would draw in part is refused, for
// the fault it has.
void refuse_damaged_runs(Bytes held, std::optional<std::uint32_t> pixel_offset, std::string const& name)
{
    if (auto const damage = vcl::run_length_damage(held, pixel_offset))
        refuse_picture(kind, name, "its run-length pixel data is damaged: " + *damage);
}

}

vcl::PixelImage read_bmp(std::span<std::uint8_t const> bytes, std::string const& name)
{
    PictureWarnings warnings;
    return read_bmp(bytes, name, warnings);
}

vcl::PixelImage read_bmp(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings)
{
    if (bytes.size() < vcl::BITMAPFILEHEADER_SIZE + 4)
        refuse_picture(kind, name, "the file is cut short");
    std::uint32_t const pixel_offset = win32::read_le32(bytes, 10);
    Bytes const held = bytes.subspan(vcl::BITMAPFILEHEADER_SIZE);
    std::uint32_t const header_size = win32::read_le32(held, 0);
    if (header_size > held.size())
        refuse_picture(kind, name, "the file is cut short");
    if (header_size == vcl::BITMAPCOREHEADER_SIZE)
        check_declared_size(kind, name, win32::read_le16(held, 4), win32::read_le16(held, 6));
    else if (header_size >= vcl::BITMAPINFOHEADER_SIZE) {
        // Signed: a negative height is a bitmap stored top row first.
        auto const width = static_cast<std::int32_t>(win32::read_le32(held, 4));
        auto const height = static_cast<std::int32_t>(win32::read_le32(held, 8));
        // Only the height has a meaning below 0.
        if (width < 0)
            refuse_picture(kind, name, "it claims a width of " + std::to_string(width) + " pixels, which is no picture");
        check_declared_size(kind, name, static_cast<std::uint64_t>(std::llabs(width)),
            static_cast<std::uint64_t>(std::llabs(height)));
    }

    if (!later_header(header_size)) {
        std::optional<vcl::PixelImage> decoded = vcl::decode_bitmap(held, pixel_offset);
        if (!decoded)
            refuse_undecodable(held, pixel_offset, name);
        refuse_damaged_runs(held, pixel_offset, name);
        return std::move(*decoded);
    }

    Rewritten const bitmap = as_40_byte_header(held, pixel_offset);
    std::optional<vcl::PixelImage> decoded = vcl::decode_bitmap(bitmap.held, bitmap.pixel_offset);
    if (!decoded)
        refuse_undecodable(bitmap.held, bitmap.pixel_offset.value_or(0), name);
    refuse_damaged_runs(bitmap.held, bitmap.pixel_offset, name);
    std::uint32_t const compression = win32::read_le32(held, 16);
    if (header_size >= 56 && (compression == vcl::BI_BITFIELDS || compression == BI_ALPHABITFIELDS))
        apply_alpha_mask(bitmap, win32::read_le32(held, 52), *decoded);
    convert_to_srgb(embedded_profile(held, warnings), ProfiledPixels::Rgba, *decoded, warnings);
    return std::move(*decoded);
}

}
