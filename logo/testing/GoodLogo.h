// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a logo file the boot screen shows as it is, for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace logo::testing {

// A good logo, each palette entry and pixel different from its neighbours
// so that a mix-up shows, whose palette cycles from `cycle_start` (0: a
// still logo).
std::vector<std::uint8_t> good_logo(std::uint32_t cycle_start);

}
