// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the logo check on any file, whole and as the picture object
// holds a bitmap (its file header apart); the two must agree, and both
// reports must be made of the result. The input's first byte is the length
// of a file name for the reports, which follows it, so that names that are
// not UTF-8 are tried too.
#include "platform/vcl/graphics/logo/LogoCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::size_t const name_length = std::min<std::size_t>(data[0], size - 1);
    std::string const name(reinterpret_cast<char const*>(data + 1), name_length);
    std::span<std::uint8_t const> const file(data + 1 + name_length, size - 1 - name_length);

    logo::CheckResult const whole = logo::check_logo(file);
    std::size_t const header = std::min<std::size_t>(file.size(), 14);
    logo::CheckResult const parts = logo::check_logo(file.first(header), file.subspan(header));
    if (whole.problems != parts.problems || whole.cycle_first != parts.cycle_first || whole.warnings != parts.warnings)
        std::abort();
    if (whole.good() && (whole.width != 320 || whole.height != 400 || whole.bit_count != 8))
        std::abort();
    std::string const json = logo::report_json({ { name, whole } });
    // Every byte of the JSON is printable ASCII, a line break, or part of
    // the UTF-8 that the name had.
    for (char c : json)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
            std::abort();
    (void)logo::report_text({ { name, whole } });
    return 0;
}
