// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names of recently read host folders, by their upper-case
// form, so that a name looked up in another case does not read the whole
// folder every time.
//
// An index is kept for a folder only while the folder is provably the one
// that was read (FolderIdentity.h); a folder that is not is simply read
// again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace win32 {

// The names of one folder that are one name to Windows.
struct IndexedName {
    // The first of them in byte order, the one a lookup takes when the
    // spelling given is not among them.
    std::string first;
    // More than one: the host tells case apart and holds several spellings.
    bool several = false;
};

enum class IndexAnswer {
    Unknown, // no index of the folder can be trusted: read it
    Absent,  // the folder holds no such name
    Found,
};

// What the kept index of `folder` says of `key` (name_key of the name),
// given the folder's information as stat() gives it now (NameCompare.h).
// When the index answers, `folder_handle` is a descriptor of that very
// folder (an O_PATH one, which the index keeps open), so that a name in it
// is looked up from the folder rather than along its path again; else -1.
IndexAnswer ask_name_index(std::string const& folder, struct stat const& folder_info, std::string const& key,
    IndexedName& found, int& folder_handle);

// Reads `folder` and answers for `key` from what it holds, keeping the
// index for later lookups when it can be trusted. Gives 0, or the errno of
// the call that failed.
int read_name_index(std::string const& folder, std::string const& key, IndexAnswer& answer, IndexedName& found);

// Forgets every kept index. For tests.
void forget_name_indexes();

// How many folders have been read into an index since the start. For tests.
std::size_t name_index_reads();

}
