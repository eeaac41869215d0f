// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - comparing names as the Windows file system does: without regard
// to case.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The upper-case form Windows compares a character by. Covers every letter
// the code page can spell (ASCII, Latin-1, Š, Œ, Ž, Ÿ) and the rest of
// Latin Extended-A; other characters compare as they are.
char32_t upper_case_of(char32_t character);

// The one form a UTF-8 name is known by without regard to case: the upper
// case of each character, as UTF-8, with each byte that is not UTF-8 kept
// apart from every character. Two names have the same key exactly when
// same_name() holds, so every index of names by case is keyed by it.
std::string name_key(std::string_view utf8);

// Two UTF-8 names that are one name to Windows.
bool same_name(std::string_view utf8_a, std::string_view utf8_b);

// A folder listing's pattern against a UTF-8 name: '*' stands for any run
// of characters, '?' for any one, the rest compares without regard to case.
// A pattern ending in ".*" also matches the name without that extension, so
// "*.*" matches every name and "readme.*" matches "readme", as on Windows.
bool name_matches(std::string_view utf8_pattern, std::string_view utf8_name);

}
