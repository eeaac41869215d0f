// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/testing/MadeUpIoSys.h"

#include "logo/testing/ScreenCompressor.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace logo::testing {

namespace {

constexpr std::size_t decoy_offset = 0x6001;

std::vector<std::uint8_t> filler(std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t state = 0x2F6E2B1;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    // The block mark by chance: bare, behind a header whose bit 15 is
    // clear, and behind sound headers over bytes that are no sound stream
    // or a sound stream of something else (these literals).
    auto const put = [&bytes](std::size_t at, std::vector<std::uint8_t> const& what) {
        if (at + what.size() <= bytes.size())
            std::copy(what.begin(), what.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    for (std::size_t at = 0x101; at < length; at += 0x1F33) {
        put(at, { 'D', 'S', 0, 0 });
        put(at + 0x777, { 0x40, 0x02, 0x00, 0x20, 'D', 'S', 0, 0 });
        put(at + 0xB01, { 0x40, 0x82, 0x00, 0x20, 'D', 'S', 0, 0 });
    }
    std::vector<std::uint8_t> other(8192);
    for (std::size_t i = 0; i < other.size(); ++i)
        other[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    put(0x1234, screen_block(encode_tokens(piece_tokens(other, Matching::LiteralsOnly)), 8192));
    return bytes;
}

// A sound chain of a bitmap that is not the screen: 320 x 200 pixels.
std::vector<std::uint8_t> decoy_chain()
{
    auto const bitmap = vcl::testing::build_bitmap(320, 200, [](int x, int y) { return static_cast<std::uint8_t>((x / 8) ^ (y / 8)); });
    return compress_screen(bitmap, Matching::Greedy);
}

std::vector<std::uint8_t> base(std::size_t length, bool decoy)
{
    std::vector<std::uint8_t> bytes = filler(length);
    if (decoy) {
        auto const chain = decoy_chain();
        if (decoy_offset + chain.size() + 4 > bytes.size())
            throw std::invalid_argument("no room for the decoy");
        std::copy(chain.begin(), chain.end(), bytes.begin() + decoy_offset);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(decoy_offset + chain.size()), 4, 0);
    }
    return bytes;
}

}

std::vector<std::uint8_t> made_up_io_sys(std::vector<std::uint8_t> const& screen_chain, IoSysLayout const& layout)
{
    std::size_t const end = layout.offset + screen_chain.size() + 4;
    std::vector<std::uint8_t> bytes = base(std::max(layout.length, end), layout.decoy);
    if (layout.decoy && layout.offset < decoy_offset + decoy_chain().size() + 4)
        throw std::invalid_argument("the screen would overlap the decoy");
    std::copy(screen_chain.begin(), screen_chain.end(), bytes.begin() + static_cast<std::ptrdiff_t>(layout.offset));
    // The chain is followed by zero words, which have no bit 15.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(layout.offset + screen_chain.size()), 4, 0);
    return bytes;
}

std::vector<std::uint8_t> io_sys_without_screen(IoSysLayout const& layout)
{
    return base(layout.length, layout.decoy);
}

}
