// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the order and case of names in the code page.
#include "platform/vcl/filectrl/NameOrder.h"

#include "platform/win32/rules/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vcl {

namespace {

// The upper-case form of a character the code page can spell.
char32_t upper_of(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    switch (c) {
    case 0xFF: return 0x178; // ÿ
    case 0x161: return 0x160; // š
    case 0x153: return 0x152; // œ
    case 0x17E: return 0x17D; // ž
    default: return c;
    }
}

// The lower-case form of an upper-case letter of Latin-1.
char32_t lower_of(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    return c;
}

// The plain letter an upper-case letter sorts beside, or 0 for a character
// that is not a letter.
char32_t base_letter(char32_t upper)
{
    if (upper >= U'A' && upper <= U'Z')
        return upper;
    if (upper >= 0xC0 && upper <= 0xC6) return U'A'; // À Á Â Ã Ä Å Æ
    if (upper == 0xC7) return U'C'; // Ç
    if (upper >= 0xC8 && upper <= 0xCB) return U'E'; // È É Ê Ë
    if (upper >= 0xCC && upper <= 0xCF) return U'I'; // Ì Í Î Ï
    if (upper == 0xD0) return U'D'; // Ð
    if (upper == 0xD1) return U'N'; // Ñ
    if ((upper >= 0xD2 && upper <= 0xD6) || upper == 0xD8 || upper == 0x152) return U'O'; // Ò-Ö Ø Œ
    if (upper >= 0xD9 && upper <= 0xDC) return U'U'; // Ù Ú Û Ü
    if (upper == 0xDD || upper == 0x178) return U'Y'; // Ý Ÿ
    if (upper == 0xDE) return U'T'; // Þ
    if (upper == 0xDF || upper == 0x160) return U'S'; // ß Š
    if (upper == 0x17D) return U'Z'; // Ž
    if (upper == 0x192) return U'F'; // ƒ
    return 0;
}

// A character's weights: which group it sorts in and where (punctuation,
// then digits, then letters by their plain letter), its accent, its case.
struct Weights {
    std::uint32_t primary;
    std::uint32_t accent;
    std::uint32_t case_weight;
};

Weights weights_of_byte(unsigned char byte)
{
    char32_t const c = win32::character_of_code_page_byte(byte);
    char32_t const upper = upper_of(c);
    if (char32_t const base = base_letter(upper); base != 0) {
        std::uint32_t const accent = upper == base ? 0 : static_cast<std::uint32_t>(upper);
        return { 0x200000u + base, accent, upper == c ? 1u : 0u };
    }
    if (c >= U'0' && c <= U'9')
        return { 0x100000u + c, 0, 0 };
    return { static_cast<std::uint32_t>(c), 0, 0 };
}

// The weights of every byte, worked out once: a sort compares names many
// times over.
std::array<Weights, 256> const& weight_table()
{
    static std::array<Weights, 256> const table = [] {
        std::array<Weights, 256> weights {};
        for (unsigned byte_value = 0; byte_value < 256; ++byte_value)
            weights[byte_value] = weights_of_byte(static_cast<unsigned char>(byte_value));
        return weights;
    }();
    return table;
}

Weights const& weights_of(char byte)
{
    return weight_table()[static_cast<unsigned char>(byte)];
}

// Each byte's primary weight as its rank among the weights, from 1 up
// (0 stands past a name's end, before every character), so that a key
// packs a character into a byte and keeps the order of the weights.
std::array<std::uint8_t, 256> const& rank_table()
{
    static std::array<std::uint8_t, 256> const table = [] {
        std::array<Weights, 256> const& weights = weight_table();
        std::array<std::uint32_t, 256> primaries {};
        for (std::size_t i = 0; i < 256; ++i)
            primaries[i] = weights[i].primary;
        std::sort(primaries.begin(), primaries.end());
        auto const end = std::unique(primaries.begin(), primaries.end());
        std::array<std::uint8_t, 256> ranks {};
        for (std::size_t i = 0; i < 256; ++i) {
            auto const rank = std::lower_bound(primaries.begin(), end, weights[i].primary) - primaries.begin() + 1;
            // Past 255 ranks (which the code page's letters folded together
            // never reach) the key could not keep the order.
            ranks[i] = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(rank, 255));
        }
        return ranks;
    }();
    return table;
}

template<typename Member>
int compare_level(std::string_view a, std::string_view b, Member member)
{
    std::array<Weights, 256> const& table = weight_table();
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        std::uint32_t const weight_a = table[static_cast<unsigned char>(a[i])].*member;
        std::uint32_t const weight_b = table[static_cast<unsigned char>(b[i])].*member;
        if (weight_a != weight_b)
            return weight_a < weight_b ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

}

bool name_less(std::string_view a, std::string_view b)
{
    for (auto member : { &Weights::primary, &Weights::accent, &Weights::case_weight }) {
        if (int const order = compare_level(a, b, member); order != 0)
            return order < 0;
    }
    return a < b;
}

NameKey name_key(std::string_view name)
{
    std::array<std::uint8_t, 256> const& ranks = rank_table();
    NameKey key;
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint64_t const rank = i < name.size() ? ranks[static_cast<unsigned char>(name[i])] : 0;
        if (i < 8)
            key.high = key.high << 8 | rank;
        else
            key.low = key.low << 8 | rank;
    }
    return key;
}

bool starts_with_letter(std::string_view name, char typed)
{
    return !name.empty() && weights_of(name.front()).primary == weights_of(typed).primary;
}

std::string lower_case(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        switch (static_cast<unsigned char>(byte)) {
        case 0x8A: out.push_back('\x9A'); break; // Š
        case 0x8C: out.push_back('\x9C'); break; // Œ
        case 0x8E: out.push_back('\x9E'); break; // Ž
        case 0x9F: out.push_back('\xFF'); break; // Ÿ
        default: {
            char32_t const c = win32::character_of_code_page_byte(static_cast<unsigned char>(byte));
            out.push_back(c < 0x100 ? static_cast<char>(lower_of(c)) : byte);
        }
        }
    }
    return out;
}

}
