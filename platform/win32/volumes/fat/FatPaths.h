// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - paths on a FAT drive as its volume spells them: "/" for the
// root, "/windows/logow.sys" below it, with no slash at the end.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace win32 {

inline std::string fat_join(std::string const& folder, std::string const& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

inline std::string fat_parent_of(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

inline std::string fat_last_name_of(std::string const& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Whether `path` is one of `folders` or lies somewhere below one of them.
inline bool fat_lies_under(std::string const& path, std::vector<std::string> const& folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](std::string const& folder) {
        return path == folder
            || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                && (folder == "/" || path[folder.size()] == '/'));
    });
}

}
