// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ChosenBitmap.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileStream.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BitmapInfo.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>

namespace store {

namespace {

constexpr std::size_t file_header = vcl::BITMAPFILEHEADER_SIZE;

std::span<std::uint8_t const> held(std::vector<std::uint8_t> const& file)
{
    return std::span(file).subspan(std::min(file.size(), file_header));
}

// Reads `count` more bytes of `stream` onto the end of `bytes`.
void read_more(rtl::TFileStream& stream, std::vector<std::uint8_t>& bytes, std::uint64_t count)
{
    std::size_t const had = bytes.size();
    bytes.resize(had + static_cast<std::size_t>(count));
    stream.ReadBuffer(bytes.data() + had, static_cast<std::size_t>(count));
}

}

std::optional<ChosenBitmap> ChosenBitmap::open(std::string const& file_name)
{
    if (vcl::graphic_kind_of(file_name) != vcl::GraphicKind::Bitmap)
        return std::nullopt;
    ChosenBitmap bitmap;
    bitmap.m_file_name = file_name;
    rtl::TFileStream stream(file_name, rtl::FileMode::OpenRead);
    bitmap.m_size = stream.Size();
    if (bitmap.m_size <= file_header || bitmap.m_size > vcl::max_bitmap_file_size)
        return std::nullopt;
    std::size_t const most = std::max(logo::check_head_size(), file_header + vcl::bitmap_head_size);
    read_more(stream, bitmap.m_start, std::min<std::uint64_t>(bitmap.m_size, most));
    if (bitmap.m_start[0] != 'B' || bitmap.m_start[1] != 'M')
        return std::nullopt;
    bitmap.m_pixel_offset = win32::read_le32(bitmap.m_start, 10);
    std::uint64_t const held_size = bitmap.m_size - file_header;
    auto const info = vcl::read_bitmap_info(held(bitmap.m_start));
    auto const needed = vcl::bitmap_rows_start(held(bitmap.m_start), held_size, bitmap.m_pixel_offset);
    if (!info || !needed)
        return std::nullopt;
    // The decoder took the size, so it is one of at most 32768 a side.
    bitmap.m_width = static_cast<int>(info->width);
    bitmap.m_height = static_cast<int>(info->height < 0 ? -info->height : info->height);
    // What the check and the rows need held: a run-length stream whole,
    // and of an uncompressed bitmap its start up to the pixel data.
    std::uint64_t const wanted = std::max<std::uint64_t>(
        logo::check_needs_whole_file(bitmap.m_start) ? bitmap.m_size : 0, file_header + *needed);
    if (wanted > bitmap.m_start.size())
        read_more(stream, bitmap.m_start, wanted - bitmap.m_start.size());
    return bitmap;
}

logo::CheckResult ChosenBitmap::check() const
{
    return logo::check_logo_head(m_start, m_size);
}

std::optional<std::span<std::uint8_t const>> ChosenBitmap::whole() const
{
    if (m_start.size() != m_size)
        return std::nullopt;
    return std::span(m_start);
}

logo::PictureRows ChosenBitmap::rows() const
{
    return { m_width, m_height, [this](logo::RowWanted const& wanted, logo::RowTaker const& take) {
                rtl::TFileStream stream(m_file_name, rtl::FileMode::OpenRead);
                // The file may have changed since the question was asked of
                // its start: the rows are read only from the file whose
                // start and length were checked, never from another one
                // that now has its name.
                std::vector<std::uint8_t> start_now(m_start.size());
                if (stream.Size() == m_size)
                    stream.ReadBuffer(start_now.data(), start_now.size());
                if (stream.Size() != m_size || start_now != m_start)
                    throw rtl::Exception("The file " + m_file_name + " changed since it was chosen, so no logo is made of it");
                // The rows are asked for in the order they are stored, so the
                // file is read once from its start; the bytes between are
                // passed over in pieces, and those of the start read before
                // are taken from it.
                std::uint64_t at = m_start.size();
                std::vector<std::uint8_t> passed(64 * 1024);
                auto read = [&](std::uint64_t held_at, std::span<std::uint8_t> into) {
                    std::uint64_t from = file_header + held_at;
                    if (from < m_start.size()) {
                        auto const known = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), m_start.size() - from));
                        std::copy_n(m_start.begin() + static_cast<std::ptrdiff_t>(from), known, into.begin());
                        into = into.subspan(known);
                        from += known;
                        if (into.empty())
                            return;
                    }
                    while (at < from) {
                        auto const piece = static_cast<std::size_t>(std::min<std::uint64_t>(from - at, passed.size()));
                        stream.ReadBuffer(passed.data(), piece);
                        at += piece;
                    }
                    stream.ReadBuffer(into.data(), into.size());
                    at += into.size();
                };
                if (!vcl::decode_bitmap_rows(held(m_start), m_size - file_header, m_pixel_offset, wanted, read, take))
                    throw rtl::EInvalidGraphic("Bitmap image is not valid");
            } };
}

}
