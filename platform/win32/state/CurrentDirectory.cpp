// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the current directory and the per-drive current directories.
//
// The layer keeps them itself, as the Windows of the program's time did:
// each drive remembers the directory last set on it, and changing to a drive
// ("c:") goes back there, to its root at first.
#include "platform/win32/state/CurrentDirectory.h"

#include "platform/win32/rules/CodePage.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/state/NameResolution.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace win32 {

namespace {

std::optional<CurrentDirectories>& live_state()
{
    static std::optional<CurrentDirectories> state;
    return state;
}

std::string canonical_host_path(std::string const& path)
{
    std::string resolved = sys_calls().realpath(path.c_str());
    return resolved.empty() ? path : resolved;
}

// `path` lies in `root` (both canonical), giving what follows the root.
std::optional<std::string> below_root(std::string const& path, std::string const& root)
{
    if (root == "/")
        return path.substr(1);
    if (path == root)
        return std::string();
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
        return path.substr(root.size() + 1);
    return std::nullopt;
}

std::string host_current_directory()
{
    std::string cwd = sys_calls().getcwd();
    return cwd.empty() ? std::string("/") : cwd;
}

}

std::string windows_name_of_host_path(std::string const& host_path)
{
    std::string const path = canonical_host_path(host_path);
    char letter = 'Z';
    std::string rest = path.substr(1);
    std::size_t best_root_length = 0;
    bool found = false;
    for (char drive : mapped_drives()) {
        std::string const root = canonical_host_path(*drive_root(drive));
        auto const below = below_root(path, root);
        if (below && (!found || root.size() > best_root_length)) {
            found = true;
            best_root_length = root.size();
            letter = static_cast<char>(drive - 'a' + 'A');
            rest = *below;
        }
    }
    std::string name { letter, ':', '\\' };
    for (char c : code_page_from_utf8(rest))
        name += c == '/' ? '\\' : c;
    return name;
}

CurrentDirectories& current_directories()
{
    if (!live_state())
        reset_current_directories();
    return *live_state();
}

std::optional<CurrentDirectories> saved_current_directories()
{
    return live_state();
}

void restore_current_directories(std::optional<CurrentDirectories> const& saved)
{
    live_state() = saved;
}

bool is_current_directory(ResolvedName const& path)
{
    auto const current = resolve_name(current_directories().current.c_str(), NameUse::Folder);
    return current.error == ERROR_SUCCESS && same_file(path, current);
}

void reset_current_directories()
{
    CurrentDirectories state;
    state.current = windows_name_of_host_path(host_current_directory());
    if (auto const slot = drive_slot(state.current[0]))
        state.per_drive[*slot] = state.current;
    live_state() = state;
}

}
