// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the order and case of names in the code page, as the file
// controls show them.
//
// Windows sorts the names of a list box by the user's language, not by
// byte: case does not count, an accented letter sorts beside its plain
// letter ("café" before "cake"), and punctuation comes before digits and
// digits before letters ("_old" before "1st" before "apple"). Only where two
// names are otherwise equal do the accent, then the case (lower first), then
// the bytes decide, so the order is total and the same every time.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// Code-page names in the order above.
bool name_less(std::string_view a, std::string_view b);

// The start of a name's place in that order, worked out once so that a
// sort of many names compares two numbers where it can: the first
// sixteen characters' places among the letters, digits and punctuation,
// without their accent or case. Two names whose keys differ are in the
// order of their keys; only names whose keys are equal need name_less.
struct NameKey {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend auto operator<=>(NameKey const&, NameKey const&) = default;
};
NameKey name_key(std::string_view name);

// The positions of `count` names, name(i) the i-th, in the order above.
template<typename Names>
std::vector<std::uint32_t> name_order(std::size_t count, Names const& name);

// Whether a code-page name starts with the letter a user typed (a code-page
// byte), without regard to case or accent: how a list finds an entry by its
// first letter.
bool starts_with_letter(std::string_view name, char typed);

// The lower-case form of a code-page text.
std::string lower_case(std::string_view text);

template<typename Names>
std::vector<std::uint32_t> name_order(std::size_t count, Names const& name)
{
    struct Keyed {
        NameKey key;
        std::uint32_t index;
    };
    std::vector<Keyed> keyed(count);
    for (std::size_t i = 0; i < count; ++i)
        keyed[i] = { name_key(name(i)), static_cast<std::uint32_t>(i) };
    std::sort(keyed.begin(), keyed.end(), [&name](Keyed const& a, Keyed const& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return name_less(name(a.index), name(b.index));
    });
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = keyed[i].index;
    return order;
}

}
