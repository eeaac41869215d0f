// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one pattern of the program's temporary files and folders.
//
// A file is written, or a folder filled, under a temporary name beside its
// final place and renamed there when whole, so a run that is killed part way
// leaves only names of this pattern behind, which the next start removes.
// The names are "~qv", five hexadecimal digits and ".tmp": 8.3 names that no
// file of the program's or of the system uses.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// A new name of the pattern, chosen at random, in lower case; the caller
// creates it exclusively and tries another when the name is taken. Given
// the name `like` of the file it stands in for, its base and extension
// take the case of those of `like` as FAT would store them (lower case
// only where that part has a lower-case letter and no upper-case one),
// since a rename on FAT keeps the case a short name was made with.
std::string temporary_name(std::string_view like = {});

// Whether `name` (a last component, Windows or host spelling) has the
// pattern, without regard to case.
bool is_temporary_name(std::string_view name);

// A listing's pattern that every temporary name matches, so that a search
// for them need not look at a folder's other files.
inline constexpr char temporary_names_listed[] = "~qv?????.tmp";

}
