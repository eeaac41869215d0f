// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the logo check on any file, whole and as the picture object
// holds a bitmap (its file header apart); the two must agree. The input's
// first byte is the length of a file name, which follows it: the check
// passes over the name, which is there so that one corpus serves this
// target and those of the reports made of the check.
#include "logo/LogoCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::size_t const name_length = std::min<std::size_t>(data[0], size - 1);
    std::span<std::uint8_t const> const file(data + 1 + name_length, size - 1 - name_length);

    logo::CheckResult const whole = logo::check_logo(file);
    std::size_t const header = std::min<std::size_t>(file.size(), 14);
    logo::CheckResult const parts = logo::check_logo(file.first(header), file.subspan(header));
    if (whole.problems != parts.problems || whole.cycle_first != parts.cycle_first || whole.warnings != parts.warnings)
        std::abort();
    if (whole.good() && (whole.width != 320 || whole.height != 400 || whole.bit_count != 8))
        std::abort();
    return 0;
}
