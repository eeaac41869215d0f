// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - decoding and encoding UTF-8.
#include "platform/win32/rules/Utf8.h"

namespace win32 {

namespace {

// The length of a well-formed sequence starting at `at` with its value, or
// zero when the bytes there are not one.
std::size_t decode_one(std::string_view utf8, std::size_t at, char32_t& value)
{
    // Plain char may be signed; unconverted, a byte such as 0xC3 could be negative and miss every
    // range below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    unsigned char const lead = byte(at);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        // Left over are continuation bytes (80 to BF), C0 and C1, which could only start overlong
        // forms, and F5 upwards, which would exceed U+10FFFF.
        return 0;
    }
    if (at + length > utf8.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char const next = byte(at + i);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 is overlong, ED A0 80 gives the
    // surrogate D800, and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

}

std::u32string decode_utf8(std::string_view utf8)
{
    std::u32string out;
    // Enough for any input, since each code point uses up at least one byte.
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t value = 0;
        std::size_t const length = decode_one(utf8, at, value);
        if (length == 0) {
            // Only one byte is given up, and decoding resumes at the next: E2 41 gives 0x1100E2
            // and then "A".
            out.push_back(not_utf8_base + static_cast<unsigned char>(utf8[at]));
            ++at;
        } else {
            out.push_back(value);
            at += length;
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t character)
{
    auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (character < 0x80) {
        put(character);
    } else if (character < 0x800) {
        put(0xC0 | (character >> 6));
        put(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        put(0xE0 | (character >> 12));
        put(0x80 | ((character >> 6) & 0x3F));
        put(0x80 | (character & 0x3F));
    } else {
        put(0xF0 | (character >> 18));
        put(0x80 | ((character >> 12) & 0x3F));
        put(0x80 | ((character >> 6) & 0x3F));
        put(0x80 | (character & 0x3F));
    }
}

}
