// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names of a folder listing, and nothing else.
//
// FindFirstFileExA gives every entry's attributes and size, which takes a
// look at each entry. A file control shows names only, and needs of each
// entry no more than whether it is a folder, hidden or system: what the
// folder's own listing tells. This listing gives those, read with one
// reading of the folder, so that a control that shows the folders and one
// that shows the files of a folder read it once between them.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// Code-page names, each as FindFirstFileA spells it, kept in one block.
class NameListing {
public:
    // Adds a name of at most MAX_PATH - 1 bytes.
    void add(std::string_view name);
    std::size_t size() const { return m_starts.size(); }
    std::string_view operator[](std::size_t index) const
    {
        return { m_text.data() + m_starts[index], m_sizes[index] };
    }
    // Puts the names in the order of `order`, a permutation of 0..size()-1.
    void reorder(std::vector<std::uint32_t> const& order);

private:
    std::string m_text; // every name, one after the other
    std::vector<std::uint32_t> m_starts;
    std::vector<std::uint16_t> m_sizes; // a name is at most MAX_PATH - 1 bytes
};

// The names FindFirstFileExA(pattern, ...) lists, but "." and "..", whose
// attributes, of FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_HIDDEN and
// FILE_ATTRIBUTE_SYSTEM, are `wanted` where `mask` has a bit: for instance
// the folders that are not hidden with mask DIRECTORY | HIDDEN and wanted
// DIRECTORY. In the host's order. FALSE with the last error as
// FindFirstFileExA sets it when the pattern or its folder fails; a folder
// with no such names gives TRUE and none.
BOOL list_names(LPCSTR pattern, DWORD mask, DWORD wanted, NameListing& names);

}
