// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the mtools programs list, read as text: the entries of an
// "mdir -a -f" listing and the attributes of an "mattrib" one, and how a
// short name's case comes out of a copy or a rename. Pure functions on the
// programs' output, with no I/O.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace win32 {

// The case FAT keeps for a short name without a long one: each part, the
// base and the extension, is shown in lower case when its flag is set.
struct ShortNameCase {
    bool lower_base = false;
    bool lower_extension = false;
};

struct MtoolsEntry {
    // The name as Windows shows it: the long name when there is one, else
    // the short name in the case it is kept with ("logo.sys").
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
    // The case of the short name, as the listing shows it.
    ShortNameCase short_case;
};

// The entries of an "mdir -a -f" listing, "." and ".." left out. Each entry
// line holds the short name and extension, the size or "<DIR>", the date
// (yyyy-mm-dd) and the time, then two spaces and the long name when there
// is one; every other line (the volume's, the folder's, the totals) is
// passed over.
std::vector<MtoolsEntry> parse_directory_listing(std::string_view text);

// The attributes of an "mattrib" listing by each name's last component:
// each line holds the letters A, S, H and R where set, then the entry's
// path on the drive ("::/windows/logow.sys").
std::unordered_map<std::string, DWORD> parse_attribute_listing(std::string_view text);

// Whether `name` is kept as a short name alone, with no long name: an 8.3
// name of the characters short names take, each part in one case. Gives
// the case it is kept with, or nothing when it needs a long name.
std::optional<ShortNameCase> short_name_case(std::string_view name);

// The name a rename to `spelling` shows afterwards, when the entry renamed
// kept its short name in `source_case`: a name that needs a long name shows
// as spelled; a short name keeps the case of the entry renamed, part by
// part ("~qv12345.tmp" renamed to "LOGO.SYS" shows "logo.sys").
std::string name_after_rename(std::string_view spelling, ShortNameCase source_case);

}
