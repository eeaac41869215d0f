// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/Picture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileStream.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/vcl/graphics/SafeFileWrite.h"
#include "platform/vcl/graphics/Stretch.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace vcl {

namespace {

char const invalid_bitmap[] = "Bitmap image is not valid";

// Lower case in the system code page, Windows-1252: ASCII, the accented
// capitals from 0xC0 (but not the multiplication sign) and the four
// capitals placed lower in the table.
char lower_case(char c)
{
    auto const byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<char>(byte + 0x20);
    switch (byte) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<char>(byte + 0x10);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        return c;
    }
}

// The extension of the name's last component, after its last dot, without
// the dot and in lower case; empty when there is none. A dot in a folder's
// name does not count.
std::string extension_of(std::string const& file_name)
{
    std::size_t const name_start = file_name.find_last_of("\\/:");
    std::size_t const dot = file_name.rfind('.');
    if (dot == std::string::npos || (name_start != std::string::npos && dot < name_start))
        return {};
    std::string extension = file_name.substr(dot + 1);
    for (char& c : extension)
        c = lower_case(c);
    return extension;
}

GraphicKind kind_for(std::string const& extension)
{
    if (extension == "bmp")
        return GraphicKind::Bitmap;
    if (extension == "ico")
        return GraphicKind::Icon;
    if (extension == "wmf" || extension == "emf")
        return GraphicKind::Metafile;
    throw rtl::EInvalidGraphic("Unknown picture file extension (." + extension + ")");
}

// The rest of a file, read straight into bytes that are not set first.
HeldBytes read_rest(rtl::TFileStream& stream, std::uint64_t length)
{
    HeldBytes bytes = HeldBytes::unset(static_cast<std::size_t>(length));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

struct BitmapFile {
    HeldBytes image;
    std::uint32_t pixel_offset = 0;
    std::array<std::uint8_t, BITMAPFILEHEADER_SIZE> header {};
};

// A bitmap this large is seen in place where the drive offers a view of
// the file, rather than read into memory of the program's own.
constexpr std::uint64_t viewed_from = 1 << 20;
// The part of a viewed file that is the program's own copy, which later
// changes of the file do not reach: the file header, the info header with
// its masks and a palette of 256 colours. What the checks of a load look
// at and what tells the decoder where the pixels lie so stays as checked;
// the pixels show what the file holds when they are drawn.
constexpr std::size_t viewed_frozen = BITMAPFILEHEADER_SIZE + bitmap_head_size + 256 * 4;

// The bitmap of `stream`, whose start was read and checked as `read`,
// seen through a view of the file: its start taken again from the view's
// own copy and checked again should it differ from what was read (the
// file changed in between). Nothing where the drive gives no view (a disk
// image) or cannot give one now: the caller then reads the file.
std::optional<BitmapFile> view_bitmap(rtl::TFileStream& stream, std::uint64_t size, BitmapFile const& read,
    std::span<std::uint8_t const> head_read, LoadCheck check)
{
    auto viewed = win32::FileView::of(stream.Handle(), viewed_frozen);
    auto* const view = std::get_if<std::shared_ptr<win32::FileView const>>(&viewed);
    // Any failure to view the file is left to the read that follows,
    // which reports its own.
    if (view == nullptr || (*view)->size() != size)
        return std::nullopt;
    std::uint8_t const* const bytes = (*view)->data();
    BitmapFile file;
    std::copy(bytes, bytes + BITMAPFILEHEADER_SIZE, file.header.begin());
    std::span<std::uint8_t const> const head(bytes + BITMAPFILEHEADER_SIZE, head_read.size());
    if (file.header != read.header || !std::ranges::equal(head, head_read)) {
        if (file.header[0] != 'B' || file.header[1] != 'M' || !read_bitmap_info(head))
            throw rtl::EInvalidGraphic(invalid_bitmap);
    }
    file.pixel_offset = win32::read_le32(file.header, 10);
    if (check == LoadCheck::Drawable && !bitmap_head_decodes(head, size - BITMAPFILEHEADER_SIZE, file.pixel_offset))
        throw rtl::EInvalidGraphic(invalid_bitmap);
    file.image = HeldBytes::viewed(std::move(*view), BITMAPFILEHEADER_SIZE,
        static_cast<std::size_t>(size - BITMAPFILEHEADER_SIZE));
    return file;
}

// The held image of a bitmap file: everything after the file header, which
// must begin "BM", with an info header of a size this format knows; and the
// file header's pixel-data offset. An empty file gives an empty image. A
// file longer than any bitmap the decoder takes is refused before it is
// read, so that a huge file neither stalls the load nor fills the memory;
// so is, when the load asks for a picture that can be drawn, a file whose
// headers already say it cannot be, as one claiming more pixels than the
// decoder draws.
BitmapFile read_bitmap(rtl::TFileStream& stream, LoadCheck check)
{
    std::uint64_t const size = stream.Size();
    if (size == 0) {
        if (check == LoadCheck::Drawable)
            throw rtl::EInvalidGraphic(invalid_bitmap);
        return {};
    }
    std::array<std::uint8_t, BITMAPFILEHEADER_SIZE> header;
    stream.ReadBuffer(header.data(), header.size());
    if (header[0] != 'B' || header[1] != 'M' || size > max_bitmap_file_size)
        throw rtl::EInvalidGraphic(invalid_bitmap);
    BitmapFile file;
    file.pixel_offset = win32::read_le32(header, 10);
    file.header = header;

    // The info header and what follows it up to the bit-field masks, then
    // the rest behind them.
    std::uint64_t const held_size = size - header.size();
    std::array<std::uint8_t, bitmap_head_size> head;
    std::span<std::uint8_t const> const head_read(head.data(),
        static_cast<std::size_t>(std::min<std::uint64_t>(held_size, head.size())));
    stream.ReadBuffer(head.data(), head_read.size());
    if (!read_bitmap_info(head_read))
        throw rtl::EInvalidGraphic(invalid_bitmap);
    if (check == LoadCheck::Drawable && !bitmap_head_decodes(head_read, held_size, file.pixel_offset))
        throw rtl::EInvalidGraphic(invalid_bitmap);
    if (held_size >= viewed_from) {
        if (std::optional<BitmapFile> viewed = view_bitmap(stream, size, file, head_read, check))
            return std::move(*viewed);
    }
    file.image = HeldBytes::unset(static_cast<std::size_t>(held_size));
    std::copy(head_read.begin(), head_read.end(), file.image.data());
    stream.ReadBuffer(file.image.data() + head_read.size(), file.image.size() - head_read.size());
    return file;
}

}

GraphicKind graphic_kind_of(std::string const& file_name)
{
    return kind_for(extension_of(file_name));
}

void TPicture::LoadFromFile(std::string const& file_name, LoadCheck check)
{
    load(file_name, graphic_kind_of(file_name), check);
}

void TPicture::LoadBitmapFromFile(std::string const& file_name, LoadCheck check)
{
    load(file_name, GraphicKind::Bitmap, check);
}

void TPicture::load(std::string const& file_name, GraphicKind kind, LoadCheck check)
{
    BitmapFile file;
    {
        rtl::TFileStream stream(file_name, rtl::FileMode::OpenRead);
        if (kind == GraphicKind::Bitmap)
            file = read_bitmap(stream, check);
        else
            file.image = read_rest(stream, stream.Size());
    }
    // Only a bitmap is drawn.
    if (check == LoadCheck::Drawable && kind != GraphicKind::Bitmap)
        throw rtl::EInvalidGraphic(invalid_bitmap);
    take(kind, std::move(file.image), file.pixel_offset, file.header);
}

void TPicture::take(GraphicKind kind, HeldBytes image, std::uint32_t pixel_offset,
    std::array<std::uint8_t, 14> const& file_header)
{
    m_kind = kind;
    m_image = std::make_shared<HeldBytes const>(std::move(image));
    m_pixel_offset = pixel_offset;
    m_file_header = file_header;
    // Decoded when first drawn, and then only what the preview shows.
    m_pixels = std::make_shared<DecodedPixels>(DecodedPixels { kind != GraphicKind::Bitmap, nullptr });
    if (OnChange)
        OnChange();
}

bool TPicture::Drawable() const
{
    if (m_pixels->known)
        return m_pixels->pixels != nullptr;
    return bitmap_decodes(Image(), m_pixel_offset);
}

void TPicture::LoadBitmapFromMemory(std::span<std::uint8_t const> file)
{
    if (file.empty()) {
        take(GraphicKind::Bitmap, {}, 0, {});
        return;
    }
    if (file.size() < BITMAPFILEHEADER_SIZE)
        throw rtl::EReadError();
    if (file[0] != 'B' || file[1] != 'M' || file.size() > max_bitmap_file_size)
        throw rtl::EInvalidGraphic(invalid_bitmap);
    std::span<std::uint8_t const> const image = file.subspan(BITMAPFILEHEADER_SIZE);
    if (!read_bitmap_info(image))
        throw rtl::EInvalidGraphic(invalid_bitmap);
    std::array<std::uint8_t, 14> header {};
    std::copy(file.begin(), file.begin() + BITMAPFILEHEADER_SIZE, header.begin());
    std::uint32_t const pixel_offset = win32::read_le32(file, 10);
    HeldBytes held = HeldBytes::unset(image.size());
    std::copy(image.begin(), image.end(), held.data());
    take(GraphicKind::Bitmap, std::move(held), pixel_offset, header);
}

std::array<std::uint8_t, 14> TPicture::FileHeader() const
{
    return m_file_header;
}

PixelImage const* TPicture::Pixels() const
{
    if (!m_pixels->known) {
        if (auto decoded = decode_bitmap(Image(), m_pixel_offset))
            m_pixels->pixels = std::make_shared<PixelImage const>(std::move(*decoded));
        m_pixels->known = true;
    }
    return m_pixels->pixels.get();
}

std::vector<unsigned char> TPicture::Stretched(int width, int height) const
{
    if (m_pixels->known)
        return m_pixels->pixels ? stretch_to_rgb(*m_pixels->pixels, width, height) : std::vector<unsigned char> {};
    return decode_bitmap_for_box(Image(), m_pixel_offset, width, height);
}

HeldBytes const& TPicture::Image() const
{
    static HeldBytes const nothing;
    return m_image ? *m_image : nothing;
}

void TPicture::SaveToFile(std::string const& file_name) const
{
    switch (m_kind) {
    case GraphicKind::None:
        return;
    case GraphicKind::Bitmap: {
        // An empty bitmap, from a 0-byte file, has no sound form on disk;
        // writing nothing over a system logo would destroy it.
        if (!read_bitmap_info(Image()))
            throw rtl::EInvalidGraphic(invalid_bitmap);
        // The header as it was read: the chosen file is written as it is.
        // A file cut short while it was seen in place no longer holds what
        // the picture showed, and is not written as though it did.
        write_file_safely(file_name, m_file_header, Image());
        return;
    }
    case GraphicKind::Icon:
    case GraphicKind::Metafile:
        write_file_safely(file_name, {}, Image());
        return;
    }
}

}
