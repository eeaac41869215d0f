// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - UTF-8, the host's encoding of names, as code points.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Code points above the Unicode range stand for bytes that are not UTF-8:
// each such byte b decodes to not_utf8_base + b, so that it never equals a
// character and two different bytes never equal each other.
inline constexpr char32_t not_utf8_base = 0x110000;

// Strict decoding: overlong forms, surrogates and values above U+10FFFF
// decode byte by byte as described above.
std::u32string decode_utf8(std::string_view utf8);

// Appends a character in the Unicode range as UTF-8.
void append_utf8(std::string& out, char32_t character);

}
