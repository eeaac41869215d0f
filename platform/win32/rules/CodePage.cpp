// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - Windows-1252 both ways.
#include "platform/win32/rules/CodePage.h"

#include "platform/win32/rules/Utf8.h"

#include <array>

namespace win32 {

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page is Latin-1 itself.
constexpr std::array<char32_t, 32> block_80_to_9f = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char code_page_byte_of(char32_t character)
{
    // Characters 0x80 to 0x9F are not passed through here, since those bytes spell other
    // characters. U+0081 still comes back as byte 0x81 through the table, while U+0080 is not in
    // it and gives '?'.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    // The index is the distance from 0x80: U+20AC at index 0 gives 0x80, U+0178 at index 31 gives
    // 0x9F.
    for (std::size_t i = 0; i < block_80_to_9f.size(); ++i) {
        if (block_80_to_9f[i] == character)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}

char32_t character_of_code_page_byte(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return block_80_to_9f[byte - 0x80u];
    return byte;
}

std::string utf8_from_code_page(std::string_view ansi)
{
    std::string out;
    // A lower bound only: byte 0xE9 takes two bytes in UTF-8 and byte 0x80 three.
    out.reserve(ansi.size());
    for (char byte : ansi)
        append_utf8(out, character_of_code_page_byte(static_cast<unsigned char>(byte)));
    return out;
}

std::string code_page_from_utf8(std::string_view utf8)
{
    std::string out;
    // Gives one byte for each decoded character, so the result can be shorter than the input.
    for (char32_t character : decode_utf8(utf8))
        out.push_back(code_page_byte_of(character));
    return out;
}

}
