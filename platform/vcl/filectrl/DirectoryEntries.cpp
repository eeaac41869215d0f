// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names a folder listing gives the file controls.
#include "platform/vcl/filectrl/DirectoryEntries.h"

#include "platform/vcl/filectrl/CurrentDirectory.h"
#include "platform/vcl/filectrl/NameOrder.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <cstring>

namespace vcl {

namespace {

// The names of the listing of `pattern` whose attributes pass `wanted`,
// sorted. A listing that finds nothing, or a folder that has gone, gives no
// names: the controls then show an empty list rather than an error.
template<typename Wanted>
std::vector<std::string> read_listing(std::string const& pattern, FINDEX_SEARCH_OPS search, Wanted wanted)
{
    // Each name with its sort key.
    std::vector<std::pair<std::string, std::string>> keyed;
    WIN32_FIND_DATAA data {};
    HANDLE const find = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, search, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return {};
    do {
        std::string name(data.cFileName, strnlen(data.cFileName, sizeof data.cFileName));
        if (name != "." && name != ".." && wanted(data.dwFileAttributes)) {
            std::string key = name_sort_key(name);
            keyed.emplace_back(std::move(key), std::move(name));
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(keyed.size());
    for (auto& [key, name] : keyed)
        names.push_back(std::move(name));
    return names;
}

}

std::vector<std::string> read_subfolders(std::string const& directory)
{
    return read_listing(path_in(directory, "*.*"), FindExSearchLimitToDirectories, [](DWORD attributes) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0;
    });
}

std::vector<std::string> read_files(std::string const& directory, std::string const& mask)
{
    return read_listing(path_in(directory, mask), FindExSearchNameMatch, [](DWORD attributes) {
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
    });
}

}
