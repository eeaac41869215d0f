// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - names as a report lists them.
#pragma once

#include <string>
#include <vector>

namespace store {

// "logow.sys and logos.sys", "drive.dat, logo.sys and absent.dat".
inline std::string listed(std::vector<std::string> const& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}
