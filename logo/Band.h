// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - the moving band across the bottom of a start-up logo.
//
// The band is a rainbow that repeats twice across the logo's width, drawn
// in the last twenty palette entries only. Its pixels are ordered so that
// the boot screen's cycle, which moves every colour to the entry below,
// moves the rainbow to the right; between two entries the band is dithered
// in a fixed pattern, so it reads as a smooth gradient and stays smooth as
// it moves.
#pragma once

#include "logo/LogoFormat.h"

#include <array>

namespace logo {

// Stored rows at the bottom of the logo that the band takes.
inline constexpr int band_rows = 16;
// Logo columns over which the rainbow goes round once.
inline constexpr int band_period = logo_width / 2;

// The colours of entries band_first_entry to 255, in that order.
std::array<Rgb, band_entries> band_colours();

// The palette entry (band_first_entry to 255) of the band's pixel at column
// `x` of the logo and row `row` of the band.
std::uint8_t band_entry(int x, int row);

}
