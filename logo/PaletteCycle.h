// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - the palette animation of the boot screen, step by step.
//
// The entries from the first one that cycles to the last entry of the
// palette turn round by one entry a step: every entry takes the colour of
// the entry above it and the last takes the first one's, so the colours
// move towards the lower entries. The pixels never change.
#pragma once

#include "logo/LogoFormat.h"
#include "platform/vcl/graphics/PixelImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace logo {

// The palette after `steps` steps of the cycle from `first` to 255. A first
// entry of 0, or one past the palette, leaves the palette as it is.
Palette cycle_palette(Palette const& palette, std::uint32_t first, std::uint64_t steps);

// A logo file as the boot screen animates it. Any bitmap file that the
// decoder can draw is taken; only an 8-bit one with its first cycling entry
// inside its colour table animates, over the entries that the table holds.
class CyclingLogo {
public:
    // Nothing when the decoder cannot draw the file.
    static std::optional<CyclingLogo> from_file(std::vector<std::uint8_t> file);

    bool animates() const { return m_cycle_entries > 1; }
    // The first and last palette entry that cycle, when it animates.
    std::uint32_t first_entry() const { return m_first; }
    std::uint32_t last_entry() const { return m_first + m_cycle_entries - 1; }
    // How many steps bring the palette back to where it started.
    std::uint32_t period() const { return animates() ? m_cycle_entries : 1; }

    // The pixels after `steps` steps, as the decoder gives them from the file
    // with its colour table cycled: 320 x 400 for a logo, top row first.
    vcl::PixelImage frame(std::uint64_t steps) const;

private:
    CyclingLogo() = default;

    std::vector<std::uint8_t> m_file;
    std::size_t m_table_offset = 0; // of entry 0, in the file
    std::uint32_t m_first = 0;
    std::uint32_t m_cycle_entries = 0;
};

}
