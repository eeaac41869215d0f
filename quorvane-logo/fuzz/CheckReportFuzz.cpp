// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: both reports of "quorvane-logo check" made of the logo
// check's result for any file under any name. The input's first byte is the
// length of the file's name, which follows it, so that names that are not
// UTF-8 are tried too; the rest is the file.
#include "quorvane-logo/CheckReport.h"

#include "logo/LogoCheck.h"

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
    std::string const json = companion::report_json({ { name, whole } });
    // Every byte of the JSON is printable ASCII, a line break, or part of
    // the UTF-8 that the name had.
    for (char c : json)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
            std::abort();
    (void)companion::report_text({ { name, whole } });
    return 0;
}
