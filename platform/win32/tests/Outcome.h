// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what a file call gave, for the tests' tables.
#pragma once

#include "platform/win32/Windows.h"

#include <ostream>
#include <sstream>
#include <string>

namespace win32::tests {

// Set as the last error before a call, so that a row can tell a call that
// left the last error alone.
inline constexpr DWORD Untouched = 0xBEEF;

struct Outcome {
    DWORD ret;
    DWORD error;
    bool operator==(Outcome const&) const = default;
};

// The call's result with the last error it left.
inline Outcome outcome(DWORD ret)
{
    return { ret, GetLastError() };
}

inline std::ostream& operator<<(std::ostream& out, Outcome const& value)
{
    out << "ret=0x" << std::hex << value.ret << std::dec << " error=";
    if (value.error == Untouched)
        return out << "untouched";
    return out << value.error;
}

}
