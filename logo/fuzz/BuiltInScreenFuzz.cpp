// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the reader of the start-up screen kept in IO.SYS, on the
// whole of a file. Whatever it gives must be the screen whole: a bitmap
// file of the length its header says, 320 x 400 pixels that the decoder
// draws; and the same bytes must give the same answer again.
#include "logo/BuiltInScreen.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/win32/rules/LittleEndian.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::span<std::uint8_t const> const io_sys(data, size);
    auto const screen = logo::find_built_in_screen(io_sys);
    if (!screen)
        return 0;
    std::size_t const length = win32::read_le32(*screen, 2);
    if (screen->size() != length || (*screen)[0] != 'B' || (*screen)[1] != 'M')
        std::abort();
    std::uint32_t const pixel_offset = win32::read_le32(*screen, 10);
    auto const pixels = vcl::decode_bitmap(std::span<std::uint8_t const>(*screen).subspan(14), pixel_offset);
    if (!pixels || pixels->width != 320 || pixels->height != 400)
        std::abort();
    if (logo::find_built_in_screen(io_sys) != screen)
        std::abort();
    return 0;
}
