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

#include <string>
#include <string_view>

namespace vcl {

// Code-page names in the order above.
bool name_less(std::string_view a, std::string_view b);

// Whether a code-page name starts with the letter a user typed (a code-page
// byte), without regard to case or accent: how a list finds an entry by its
// first letter.
bool starts_with_letter(std::string_view name, char typed);

// The lower-case form of a code-page text.
std::string lower_case(std::string_view text);

}
