// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/TemporaryNames.h"

#include <random>

namespace win32 {

namespace {

// Makes short random names of the form ~qv0a3f1.tmp and recognises such names again in any letter
// case.
constexpr std::string_view prefix = "~qv";
constexpr std::string_view suffix = ".tmp";
constexpr std::size_t digit_count = 5;

char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i]))
            return false;
    }
    return true;
}

bool is_hex_digit(char c)
{
    c = lower_ascii(c);
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}

std::string temporary_name()
{
    static std::mt19937 random { std::random_device {}() };
    static char const digits[] = "0123456789abcdef";
    // Twenty bits fill five hex digits. The loop takes them from the top, so 0x0a3f1 keeps its
    // leading zero and gives 0a3f1. A change of digit_count must be matched here, or the names
    // made would no longer be recognised.
    std::uint32_t const value = random() & 0xFFFFF;
    std::string name(prefix);
    for (int shift = 16; shift >= 0; shift -= 4)
        name += digits[(value >> shift) & 0xF];
    return name += suffix;
}

bool is_temporary_name(std::string_view name)
{
    // The exact length, 3 + 5 + 4 = 12, is checked first, which keeps the cuts below in range.
    if (name.size() != prefix.size() + digit_count + suffix.size())
        return false;
    if (!same_ignoring_case(name.substr(0, prefix.size()), prefix)
        || !same_ignoring_case(name.substr(prefix.size() + digit_count), suffix))
        return false;
    for (char c : name.substr(prefix.size(), digit_count)) {
        if (!is_hex_digit(c))
            return false;
    }
    return true;
}

}
