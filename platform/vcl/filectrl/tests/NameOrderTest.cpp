// SPDX-License-Identifier: GPL-3.0-or-later
// The order of names in the lists: as a Windows user expects, not by byte.
#include "platform/vcl/filectrl/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::string joined(std::vector<std::string> const& names)
{
    std::string out;
    for (std::string const& name : names)
        out += "\"" + name + "\" ";
    return out;
}

TEST(NameOrder, SortsWithoutRegardToCaseAndAccentsBesideTheirLetter)
{
    // Code-page names in the order a user expects; in byte order "Zebra"
    // would come before "apple" and "caf\xE9" after everything.
    std::vector<std::string> const expected = {
        "_old.bmp",
        "1st.bmp",
        "9.bmp",
        "apple.bmp",
        "Apple.bmp",
        "caf\xE9.bmp", // café
        "cake.bmp",
        "logo.bmp",
        "LOGO2.bmp",
        "\xD6sterreich.bmp", // Österreich
        "picture.BMP",
        "Zebra.bmp",
        "\x8Eivot.bmp", // Život
    };
    std::vector<std::string> names = expected;
    std::mt19937 shuffle_seed(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(names.begin(), names.end(), shuffle_seed);
        std::sort(names.begin(), names.end(), [](std::string const& a, std::string const& b) { return vcl::name_less(a, b); });
        EXPECT_EQ(names, expected) << "got " << joined(names);
    }
}

// The sort of a listing, which compares keys worked out once and the names
// only where the keys tie, gives the order name_less gives, for names that
// differ within the key's sixteen characters and past them, by letter, by
// accent, by case, by length and in every byte of the code page.
TEST(NameOrder, KeyedOrderIsTheOrderOfTheNames)
{
    std::vector<std::string> names = {
        "_old.bmp", "1st.bmp", "9.bmp", "apple.bmp", "Apple.bmp", "caf\xE9.bmp", "cake.bmp", "\xD6sterreich.bmp",
        "\x8Eivot.bmp", "a", "A", "ab", "", "a very long name one.bmp", "a very long name One.bmp",
        "a very long name on\xE9.bmp", "a very long name one.bm", "a very long name two.bmp", "A VERY LONG NAME ONE.BMP",
        "sixteen chars ab", "sixteen chars abc", "sixteen chars ab\xE9", "Sixteen chars ab",
    };
    for (int byte = 1; byte < 256; ++byte) {
        names.push_back(std::string(1, static_cast<char>(byte)) + "x");
        names.push_back("same sixteen ch" + std::string(1, static_cast<char>(byte)));
    }
    std::mt19937 shuffle_seed(11);
    std::shuffle(names.begin(), names.end(), shuffle_seed);
    std::vector<std::string> expected = names;
    std::stable_sort(expected.begin(), expected.end(),
        [](std::string const& a, std::string const& b) { return vcl::name_less(a, b); });
    std::vector<std::uint32_t> const order
        = vcl::name_order(names.size(), [&names](std::size_t i) { return std::string_view(names[i]); });
    std::vector<std::string> keyed;
    for (std::uint32_t at : order)
        keyed.push_back(names[at]);
    EXPECT_EQ(keyed, expected);
    // Where two keys differ, they say what name_less says.
    for (std::string const& a : names) {
        for (std::string const& b : names) {
            if (vcl::name_key(a) < vcl::name_key(b)) {
                ASSERT_TRUE(vcl::name_less(a, b)) << "\"" << a << "\" before \"" << b << "\"";
            }
        }
    }
}

TEST(NameOrder, FindsAnEntryByItsFirstLetterAndLowersCase)
{
    struct Case {
        std::string name;
        char typed;
        bool starts;
    };
    std::vector<Case> const cases = {
        { "Picture.bmp", 'p', true },
        { "picture.bmp", 'P', true },
        { "\xC9t\xE9.bmp", 'e', true }, // Été
        { "apple.bmp", 'p', false },
        { "", 'a', false },
        { "_old", '_', true },
    };
    for (Case const& c : cases)
        EXPECT_EQ(vcl::starts_with_letter(c.name, c.typed), c.starts) << "name \"" << c.name << "\" typed " << c.typed;

    EXPECT_EQ(vcl::lower_case("SYSTEM \xC9T\xC9 \x8A\x8C\x8E\x9F 42"), "system \xE9t\xE9 \x9A\x9C\x9E\xFF 42");
}

}
