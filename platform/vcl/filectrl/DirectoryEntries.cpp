// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names a folder listing gives the file controls.
#include "platform/vcl/filectrl/DirectoryEntries.h"

#include "platform/vcl/filectrl/CurrentDirectory.h"
#include "platform/vcl/filectrl/NameOrder.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <cstdint>

namespace vcl {

namespace {

// The names of the listing of `pattern` whose attributes, of those `mask`
// has, are `wanted`, sorted. A listing that finds nothing, or a folder that
// has gone, gives no names: the controls then show an empty list rather
// than an error.
win32::NameListing read_listing(std::string const& pattern, DWORD mask, DWORD wanted)
{
    win32::NameListing names;
    if (!win32::list_names(pattern.c_str(), mask, wanted, names))
        return {};
    // Each name's key is worked out once; only names whose keys are equal
    // are compared where they lie, weighed a byte at a time.
    names.reorder(name_order(names.size(), [&names](std::size_t i) { return std::string_view(names[i]); }));
    return names;
}

}

win32::NameListing read_subfolders(std::string const& directory)
{
    return read_listing(path_in(directory, "*.*"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN,
        FILE_ATTRIBUTE_DIRECTORY);
}

win32::NameListing read_files(std::string const& directory, std::string const& mask)
{
    return read_listing(path_in(directory, mask), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0);
}

}
