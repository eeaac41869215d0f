// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the reader of the start-up screen kept in IO.SYS, on the
// whole of a file. Whatever it gives must be the screen whole: a bitmap
// file of the length its header says, 320 x 400 pixels that the decoder
// draws; and the same bytes must give the same answer again.
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/BuiltInScreen.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::span<std::uint8_t const> const io_sys(data, size);
    auto const screen = vcl::find_built_in_screen(io_sys);
    if (!screen)
        return 0;
    std::size_t const length = std::size_t { (*screen)[2] } | std::size_t { (*screen)[3] } << 8
        | std::size_t { (*screen)[4] } << 16 | std::size_t { (*screen)[5] } << 24;
    if (screen->size() != length || (*screen)[0] != 'B' || (*screen)[1] != 'M')
        std::abort();
    std::uint32_t const pixel_offset = std::uint32_t { (*screen)[10] } | std::uint32_t { (*screen)[11] } << 8
        | std::uint32_t { (*screen)[12] } << 16 | std::uint32_t { (*screen)[13] } << 24;
    auto const pixels = vcl::decode_bitmap(std::span<std::uint8_t const>(*screen).subspan(14), pixel_offset);
    if (!pixels || pixels->width != 320 || pixels->height != 400)
        std::abort();
    if (vcl::find_built_in_screen(io_sys) != screen)
        std::abort();
    return 0;
}
