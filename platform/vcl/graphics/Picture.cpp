// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/Picture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileStream.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/vcl/graphics/SafeFileWrite.h"
#include "platform/vcl/graphics/Stretch.h"

#include <array>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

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

// Room for a large file's bytes in pages of 2 MiB where the system has
// them: a bitmap of hundreds of megabytes then takes a few hundred page
// faults to fill instead of tens of thousands.
void reserve_large(std::vector<std::uint8_t>& bytes, std::size_t length)
{
    constexpr std::size_t large = std::size_t { 8 } << 20;
    bytes.reserve(length);
    if (length < large)
        return;
    auto const start = reinterpret_cast<std::uintptr_t>(bytes.data());
    std::uintptr_t const page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t const first = (start + page - 1) / page * page;
    std::uintptr_t const end = (start + length) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

std::vector<std::uint8_t> read_rest(rtl::TFileStream& stream, std::uint64_t length)
{
    std::vector<std::uint8_t> bytes;
    reserve_large(bytes, static_cast<std::size_t>(length));
    bytes.resize(static_cast<std::size_t>(length));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

struct BitmapFile {
    std::vector<std::uint8_t> image;
    std::uint32_t pixel_offset = 0;
};

// Checks a bitmap's file header, which must begin "BM", and the length of
// its file: one longer than any bitmap the decoder takes is refused before
// it is read, so that a huge file neither stalls the load nor fills the
// memory. Gives the header's pixel-data offset.
std::uint32_t check_file_header(std::span<std::uint8_t const, BITMAPFILEHEADER_SIZE> header, std::uint64_t size)
{
    if (header[0] != 'B' || header[1] != 'M' || size > max_bitmap_file_size)
        throw rtl::EInvalidGraphic(invalid_bitmap);
    std::uint32_t pixel_offset = 0;
    for (std::size_t i = 0; i < 4; ++i)
        pixel_offset |= std::uint32_t { header[10 + i] } << (8 * i);
    return pixel_offset;
}

// The held image, everything after the file header, must start with an
// info header of a size this format knows.
void check_held_image(std::span<std::uint8_t const> image)
{
    if (!read_bitmap_info(image))
        throw rtl::EInvalidGraphic(invalid_bitmap);
}

// The held image of a bitmap file and the file header's pixel-data offset.
// An empty file gives an empty image.
BitmapFile read_bitmap(rtl::TFileStream& stream)
{
    std::uint64_t const size = stream.Size();
    if (size == 0)
        return {};
    std::array<std::uint8_t, BITMAPFILEHEADER_SIZE> header;
    stream.ReadBuffer(header.data(), header.size());
    BitmapFile file;
    file.pixel_offset = check_file_header(header, size);
    file.image = read_rest(stream, size - header.size());
    check_held_image(file.image);
    return file;
}

}

void TPicture::LoadFromFile(std::string const& file_name)
{
    GraphicKind const kind = kind_for(extension_of(file_name));
    BitmapFile file;
    {
        rtl::TFileStream stream(file_name, rtl::FileMode::OpenRead);
        if (kind == GraphicKind::Bitmap)
            file = read_bitmap(stream);
        else
            file.image = read_rest(stream, stream.Size());
    }
    take(kind, std::move(file.image), file.pixel_offset);
}

void TPicture::LoadFromBitmapFile(std::span<std::uint8_t const> file)
{
    if (file.empty()) {
        take(GraphicKind::Bitmap, {}, 0);
        return;
    }
    if (file.size() < BITMAPFILEHEADER_SIZE)
        throw rtl::EReadError();
    std::uint32_t const pixel_offset = check_file_header(file.first<BITMAPFILEHEADER_SIZE>(), file.size());
    std::span<std::uint8_t const> const image = file.subspan(BITMAPFILEHEADER_SIZE);
    check_held_image(image);
    take(GraphicKind::Bitmap, { image.begin(), image.end() }, pixel_offset);
}

void TPicture::take(GraphicKind kind, std::vector<std::uint8_t> image, std::uint32_t pixel_offset)
{
    m_kind = kind;
    m_image = std::make_shared<std::vector<std::uint8_t> const>(std::move(image));
    m_pixel_offset = pixel_offset;
    // Decoded when first drawn, and then only what the preview shows.
    m_pixels = std::make_shared<DecodedPixels>(DecodedPixels { kind != GraphicKind::Bitmap, nullptr });
    if (OnChange)
        OnChange();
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

std::vector<std::uint8_t> const& TPicture::Image() const
{
    static std::vector<std::uint8_t> const nothing;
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
        auto const header = bitmap_file_header(m_pixel_offset, Image().size());
        write_file_safely(file_name, header, Image());
        return;
    }
    case GraphicKind::Icon:
    case GraphicKind::Metafile:
        write_file_safely(file_name, {}, Image());
        return;
    }
}

}
