// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/testing/GoodLogo.h"

#include "logo/LogoEncoder.h"

namespace logo::testing {

// Builds one fixed logo in memory, its palette and pixel patterns set by index alone, and returns
// encode_logo's bytes for it with the cycle start passed in.
std::vector<std::uint8_t> good_logo(std::uint32_t cycle_start)
{
    Logo logo;
    for (int i = 0; i < palette_entries; ++i)
        logo.palette[static_cast<std::size_t>(i)] = { static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i) };
    for (std::size_t i = 0; i < logo.pixels.size(); ++i)
        logo.pixels[i] = static_cast<std::uint8_t>(i % 251);
    logo.cycle_start = cycle_start;
    return encode_logo(logo);
}

}
