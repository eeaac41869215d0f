// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - made-up IO.SYS files, for tests, the fuzz corpus and the demo
// drive: a compressed start-up screen (ScreenCompressor.h) among bytes that
// make it hard to find. The project never holds a real IO.SYS.
//
// The file is, in order: filler bytes of a fixed pseudo-random sequence,
// with the block mark "DS\0\0" scattered through them, some behind a sound
// block header; a decoy chain, a sound chain of blocks whose bitmap is not
// the screen's; more filler; the screen's chain at `offset`; the zero words
// that end a chain; filler to `length`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace logo::testing {

struct IoSysLayout {
    // Where the screen's chain starts; odd, so that no alignment is assumed.
    std::size_t offset = 0x1B213;
    // The whole file's length, at least the chain's end and its zeros.
    std::size_t length = 0x3A000;
    bool decoy = true;
};

std::vector<std::uint8_t> made_up_io_sys(std::vector<std::uint8_t> const& screen_chain, IoSysLayout const& layout = {});

// The same filler, decoy and length with no screen in it.
std::vector<std::uint8_t> io_sys_without_screen(IoSysLayout const& layout = {});

}
