// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - case-insensitive names and listing patterns.
#include "platform/win32/rules/NameCompare.h"

#include "platform/win32/rules/Utf8.h"

#include <string>

namespace win32 {

char32_t upper_case_of(char32_t character)
{
    if (character >= U'a' && character <= U'z')
        return character - 0x20;
    if (character >= 0xE0 && character <= 0xFE && character != 0xF7)
        return character - 0x20;
    if (character == 0xFF)
        return 0x178;
    // Latin Extended-A pairs an upper-case letter with the lower-case one
    // after it, except the dotted and dotless i, which Windows leaves apart.
    bool const lower_odd = (character >= 0x100 && character <= 0x12F) || (character >= 0x132 && character <= 0x137)
        || (character >= 0x14A && character <= 0x177);
    if (lower_odd)
        return character & ~char32_t { 1 };
    bool const lower_even = (character >= 0x139 && character <= 0x148) || (character >= 0x179 && character <= 0x17E);
    if (lower_even && character % 2 == 0)
        return character - 1;
    return character;
}

namespace {

std::u32string upper_case_name(std::string_view utf8)
{
    std::u32string name = decode_utf8(utf8);
    for (char32_t& character : name)
        character = upper_case_of(character);
    return name;
}

bool is_ascii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char upper_ascii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

// ASCII text seen in upper case, without a copy.
struct UpperAscii {
    std::string_view text;
    std::size_t size() const { return text.size(); }
    char operator[](std::size_t i) const { return upper_ascii(text[i]); }
    UpperAscii substr(std::size_t start, std::size_t length) const { return { text.substr(start, length) }; }
    bool has_dot() const { return text.find('.') != std::string_view::npos; }
};

// Iterative wildcard match with one back-tracking point, the last '*'.
template<typename Text>
bool wildcard_match(Text pattern, Text name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u32string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (star != std::u32string_view::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The match, and the match of a pattern ending in ".*" without it against a
// name that has no dot.
template<typename Text>
bool pattern_matches(Text pattern, Text name, bool name_has_dot)
{
    if (wildcard_match(pattern, name))
        return true;
    std::size_t const size = pattern.size();
    return size >= 2 && pattern[size - 2] == '.' && pattern[size - 1] == '*' && !name_has_dot
        && wildcard_match(pattern.substr(0, size - 2), name);
}

}

bool same_name(std::string_view utf8_a, std::string_view utf8_b)
{
    return upper_case_name(utf8_a) == upper_case_name(utf8_b);
}

bool name_matches(std::string_view utf8_pattern, std::string_view utf8_name)
{
    // A listing matches every name of a folder against one pattern, most
    // often all in ASCII: those need no decoding.
    if (is_ascii(utf8_pattern) && is_ascii(utf8_name)) {
        UpperAscii const name { utf8_name };
        return pattern_matches(UpperAscii { utf8_pattern }, name, name.has_dot());
    }
    std::u32string const pattern = upper_case_name(utf8_pattern);
    std::u32string const name = upper_case_name(utf8_name);
    return pattern_matches(std::u32string_view(pattern), std::u32string_view(name),
        name.find(U'.') != std::u32string::npos);
}

std::string name_key(std::string_view utf8)
{
    std::string key;
    key.reserve(utf8.size());
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c);
    }
    if (ascii)
        return key;
    key.clear();
    for (char32_t character : decode_utf8(utf8)) {
        if (character >= not_utf8_base) {
            // 0xFF never occurs in UTF-8, so the pair cannot be a character.
            key.push_back('\xFF');
            key.push_back(static_cast<char>(character - not_utf8_base));
        } else {
            append_utf8(key, upper_case_of(character));
        }
    }
    return key;
}

}
