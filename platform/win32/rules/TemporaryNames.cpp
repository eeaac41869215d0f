// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/rules/TemporaryNames.h"

#include <random>

namespace win32 {

namespace {

// Makes and recognises names of one fixed shape, twelve characters long: three of prefix, five
// digits, four of suffix. The maker takes its letter case from a model name, while the recogniser
// folds ASCII case and so accepts both forms. The upper-case literals and the starting shift in
// temporary_name repeat what these constants say and must change with them.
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

// A part of a name that FAT would store with its lower-case flag: a
// lower-case letter and no upper-case one.
bool lower_case_part(std::string_view part)
{
    bool has_lower = false;
    for (char c : part) {
        if (c >= 'A' && c <= 'Z')
            return false;
        has_lower = has_lower || (c >= 'a' && c <= 'z');
    }
    return has_lower;
}

}

std::string temporary_name(std::string_view like)
{
    static std::mt19937 random { std::random_device {}() };
    bool upper_base = false;
    bool upper_extension = false;
    if (!like.empty()) {
        std::size_t const dot = like.rfind('.');
        // Without a dot, `dot` is npos and this substr takes the whole name. A part with no
        // letters counts as upper case, so "123.txt" gives "~QV", five digits and ".tmp".
        upper_base = !lower_case_part(like.substr(0, dot));
        upper_extension = dot == std::string_view::npos || !lower_case_part(like.substr(dot + 1));
    }
    char const* const digits = upper_base ? "0123456789ABCDEF" : "0123456789abcdef";
    // Twenty bits fill exactly five digits. They are written highest first with zeros kept, so
    // 0x2A becomes "0002a".
    std::uint32_t const value = random() & 0xFFFFF;
    std::string name(upper_base ? "~QV" : prefix);
    for (int shift = 16; shift >= 0; shift -= 4)
        name += digits[(value >> shift) & 0xF];
    return name += upper_extension ? ".TMP" : suffix;
}

bool is_temporary_name(std::string_view name)
{
    // Checked first so that no substr below starts past the end, which would throw.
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
