// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - Windows-1252 to UTF-8 and back.
#include "platform/win32/rules/CodePage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string hex(std::string const& bytes)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
        out += ' ';
    }
    return out;
}

struct Pair {
    std::string ansi;
    std::string utf8;
};

// Both directions, for every byte whose character is not the byte itself
// as Latin-1 would have it, and a few that are.
TEST(CodePage, ConvertsEachByteBothWays)
{
    std::vector<Pair> const pairs = {
        { "logo.sys", "logo.sys" },
        { "\x80", "\xE2\x82\xAC" },      // €
        { "\x81", "\xC2\x81" },          // undefined: U+0081
        { "\x82", "\xE2\x80\x9A" },      // ‚
        { "\x83", "\xC6\x92" },          // ƒ
        { "\x84", "\xE2\x80\x9E" },      // „
        { "\x85", "\xE2\x80\xA6" },      // …
        { "\x86", "\xE2\x80\xA0" },      // †
        { "\x87", "\xE2\x80\xA1" },      // ‡
        { "\x88", "\xCB\x86" },          // ˆ
        { "\x89", "\xE2\x80\xB0" },      // ‰
        { "\x8A", "\xC5\xA0" },          // Š
        { "\x8B", "\xE2\x80\xB9" },      // ‹
        { "\x8C", "\xC5\x92" },          // Œ
        { "\x8D", "\xC2\x8D" },          // undefined: U+008D
        { "\x8E", "\xC5\xBD" },          // Ž
        { "\x8F", "\xC2\x8F" },          // undefined: U+008F
        { "\x90", "\xC2\x90" },          // undefined: U+0090
        { "\x91", "\xE2\x80\x98" },      // ‘
        { "\x92", "\xE2\x80\x99" },      // ’
        { "\x93", "\xE2\x80\x9C" },      // “
        { "\x94", "\xE2\x80\x9D" },      // ”
        { "\x95", "\xE2\x80\xA2" },      // •
        { "\x96", "\xE2\x80\x93" },      // –
        { "\x97", "\xE2\x80\x94" },      // —
        { "\x98", "\xCB\x9C" },          // ˜
        { "\x99", "\xE2\x84\xA2" },      // ™
        { "\x9A", "\xC5\xA1" },          // š
        { "\x9B", "\xE2\x80\xBA" },      // ›
        { "\x9C", "\xC5\x93" },          // œ
        { "\x9D", "\xC2\x9D" },          // undefined: U+009D
        { "\x9E", "\xC5\xBE" },          // ž
        { "\x9F", "\xC5\xB8" },          // Ÿ
        { "\xA0", "\xC2\xA0" },          // no-break space
        { "Caf\xE9 \xC9t\xE9", "Caf\xC3\xA9 \xC3\x89t\xC3\xA9" },
        { "\xFF", "\xC3\xBF" },          // ÿ
    };
    for (Pair const& pair : pairs) {
        EXPECT_EQ(hex(win32::utf8_from_code_page(pair.ansi)), hex(pair.utf8)) << "from code page " << hex(pair.ansi);
        EXPECT_EQ(hex(win32::code_page_from_utf8(pair.utf8)), hex(pair.ansi)) << "to code page " << hex(pair.utf8);
    }
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    EXPECT_EQ(hex(win32::code_page_from_utf8(win32::utf8_from_code_page(all))), hex(all));
}

// One '?' for each character the code page cannot spell, and for each byte
// that is not UTF-8.
TEST(CodePage, UnspellableCharactersBecomeQuestionMarks)
{
    std::vector<Pair> const pairs = {
        { "??.bmp", "\xE6\x97\xA5\xE6\x9C\xAC.bmp" },   // 日本.bmp
        { "?", "\xC4\x80" },                             // Ā: no best fit
        { "a?b", "a\xF0\x9F\x98\x80" "b" },              // an emoji, four bytes
        { "?x", "\xFFx" },                               // not UTF-8
        { "??", "\xC0\xAF" },                            // overlong '/'
        { "???", "\xED\xA0\x80" },                       // a surrogate
        { "??", "\xE2\x82" },                            // cut short
    };
    for (Pair const& pair : pairs)
        EXPECT_EQ(win32::code_page_from_utf8(pair.utf8), pair.ansi) << "to code page " << hex(pair.utf8);
}

}
