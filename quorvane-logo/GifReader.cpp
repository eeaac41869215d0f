// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/GifReader.h"

#include "quorvane-logo/PictureLimits.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace companion {

namespace {

constexpr char kind[] = "GIF";

// An LZW code stands for at most 4096 pixels and takes at least two bits,
// so no file holds more than 16384 pixels a byte.
constexpr std::uint64_t lzw_max_pixels_a_byte = 4096 * 8 / 2;

struct Source {
    std::span<std::uint8_t const> bytes;
    std::size_t read_at = 0;
    bool cut_short = false;
};

int read_bytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<Source*>(gif->UserData);
    std::size_t const wanted = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::size_t const given = std::min(wanted, source->bytes.size() - source->read_at);
    if (given < wanted)
        source->cut_short = true;
    std::memcpy(out, source->bytes.data() + source->read_at, given);
    source->read_at += given;
    return static_cast<int>(given);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

[[noreturn]] void refuse_broken(Source const& source, int error, std::string const& name)
{
    if (source.cut_short || error == D_GIF_ERR_READ_FAILED)
        refuse_picture(kind, name, "the file is cut short");
    char const* why = GifErrorString(error);
    refuse_picture(kind, name, std::string("the file is damaged (") + (why ? why : "unknown error") + ")");
}

// The rows of an image in the order they are stored: top to bottom, or in
// the four passes of an interlaced image.
std::vector<int> stored_row_order(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    struct Pass {
        int start, step;
    };
    for (Pass const pass : { Pass { 0, 8 }, Pass { 4, 8 }, Pass { 2, 4 }, Pass { 1, 2 } })
        for (int y = pass.start; y < height; y += pass.step)
            rows.push_back(y);
    return rows;
}

// The transparent colour a graphic control extension names, if any.
std::optional<int> transparent_index(GifByteType const* block)
{
    GraphicsControlBlock control {};
    if (block == nullptr || DGifExtensionToGCB(block[0], block + 1, &control) != GIF_OK)
        return std::nullopt;
    if (control.TransparentColor == NO_TRANSPARENT_COLOR)
        return std::nullopt;
    return control.TransparentColor;
}

// Whether the blocks after the first image, read by their lengths alone,
// end with the trailer: further frames and extensions may follow, but a
// file that stops among them is cut short. giflib is not used for this, as
// it keeps a record of every frame it is shown.
bool reaches_trailer(std::span<std::uint8_t const> bytes, std::size_t at)
{
    auto skip_sub_blocks = [&] {
        while (at < bytes.size() && bytes[at] != 0)
            at += 1 + std::size_t { bytes[at] };
        if (at >= bytes.size())
            return false;
        ++at; // the terminator
        return true;
    };
    while (at < bytes.size()) {
        std::uint8_t const record = bytes[at++];
        if (record == 0x3B)
            return true;
        if (record == 0x21) {
            if (at >= bytes.size())
                return false;
            ++at; // the label
            if (!skip_sub_blocks())
                return false;
        } else if (record == 0x2C) {
            if (at + 9 > bytes.size())
                return false;
            std::uint8_t const flags = bytes[at + 8];
            at += 9;
            if (flags & 0x80)
                at += std::size_t { 3 } << ((flags & 7) + 1);
            ++at; // the LZW code size
            if (at > bytes.size() || !skip_sub_blocks())
                return false;
        } else {
            // What follows is not a GIF block; the first image is whole,
            // and a viewer stops here too.
            return true;
        }
    }
    return false;
}

}

vcl::PixelImage read_gif(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings&)
{
    return read_gif(bytes, name);
}

vcl::PixelImage read_gif(std::span<std::uint8_t const> bytes, std::string const& name)
{
    Source source { bytes };
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> const gif(DGifOpen(&source, read_bytes, &error));
    if (!gif)
        refuse_broken(source, error, name);
    check_declared_size(kind, name, static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
        static_cast<std::uint64_t>(std::max(gif->SHeight, 0)));

    // Extensions come before the image; a graphic control extension tells
    // the next image's transparent colour.
    std::optional<int> transparent;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            refuse_broken(source, gif->Error, name);
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record == TERMINATE_RECORD_TYPE)
            refuse_picture(kind, name, "the file holds no image");
        if (record != EXTENSION_RECORD_TYPE)
            refuse_picture(kind, name, "the file is damaged (a record of unknown kind)");
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK)
            refuse_broken(source, gif->Error, name);
        if (code == GRAPHICS_EXT_FUNC_CODE)
            transparent = transparent_index(block);
        while (block != nullptr)
            if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK)
                refuse_broken(source, gif->Error, name);
    }
    // The descriptor holds the image's size and place; giflib may fail
    // after it has read them, on what follows, and then a hostile size is
    // what the file is refused for.
    bool const described = DGifGetImageDesc(gif.get()) == GIF_OK;
    GifImageDesc const& image = gif->Image;
    if (!described && (image.Width <= 0 || image.Height <= 0))
        refuse_broken(source, gif->Error, name);
    check_declared_size(kind, name, static_cast<std::uint64_t>(std::max(image.Width, 0)),
        static_cast<std::uint64_t>(std::max(image.Height, 0)));
    // An image may reach past the screen it is drawn on; the screen grows.
    std::uint64_t const width = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
        static_cast<std::uint64_t>(std::max(image.Left, 0)) + std::uint64_t(image.Width));
    std::uint64_t const height = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(gif->SHeight, 0)),
        static_cast<std::uint64_t>(std::max(image.Top, 0)) + std::uint64_t(image.Height));
    check_declared_size(kind, name, width, height);
    if (!described)
        refuse_broken(source, gif->Error, name);
    std::uint64_t const pixels = std::uint64_t(image.Width) * std::uint64_t(image.Height);
    check_room_for_pixels(kind, name, std::uint64_t(image.Width), std::uint64_t(image.Height),
        bytes.size(), pixels / lzw_max_pixels_a_byte);

    ColorMapObject const* colours = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr)
        refuse_picture(kind, name, "the image has no colour table");

    vcl::PixelImage out = blank_picture(width, height);
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.Width));
    for (int const y : stored_row_order(image.Height, image.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), image.Width) != GIF_OK)
            refuse_broken(source, gif->Error, name);
        std::uint8_t* to = out.rgba.data()
            + ((std::size_t(image.Top) + std::size_t(y)) * width + std::size_t(image.Left)) * 4;
        for (GifPixelType const index : line) {
            if (transparent && index == *transparent) {
                to += 4;
                continue;
            }
            // An index past the table draws black.
            GifColorType const colour = index < colours->ColorCount ? colours->Colors[index] : GifColorType {};
            *to++ = colour.Red;
            *to++ = colour.Green;
            *to++ = colour.Blue;
            *to++ = 255;
        }
    }
    if (!reaches_trailer(bytes, source.read_at))
        refuse_picture(kind, name, "the file is cut short");
    return out;
}

}
