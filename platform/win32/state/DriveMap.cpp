// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the drive map: which host folder is the root of each drive.
//
// The map is configuration rather than file work, so it reads its folder
// with the host's calls directly and not through the system-call seam.
#include "platform/win32/state/DriveMap.h"

#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/VolumeRegistry.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

namespace win32 {

namespace {

struct DriveMapState {
    std::array<std::optional<std::string>, 26> roots;
    bool chosen = false;
    // Why the map's folder could not be read, in UTF-8: then a letter not in
    // the map may be one that could not be seen, not one never linked.
    std::string unread;
};

DriveMapState& state()
{
    static DriveMapState map;
    return map;
}

// Until the program picks a map, the user's own is used, so that the layer
// works without any set-up.
DriveMapState& chosen_state()
{
    DriveMapState& map = state();
    if (!map.chosen)
        use_drive_map_folder(default_drive_map_folder());
    return map;
}

std::optional<std::size_t> drive_index(char letter)
{
    auto const lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (lower < 'a' || lower > 'z')
        return std::nullopt;
    return static_cast<std::size_t>(lower - 'a');
}

std::string config_home()
{
    if (char const* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (char const* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::string(home) + "/.config";
    if (passwd const* user = getpwuid(sys_calls().getuid()); user != nullptr && user->pw_dir != nullptr)
        return std::string(user->pw_dir) + "/.config";
    return "/tmp";
}

// The folder a dosdevices entry names: a link's target, read against the
// map folder when it is relative; an entry that is a folder itself is its
// own root.
std::string root_of_entry(std::string const& folder, std::string const& name)
{
    std::string const entry = folder + "/" + name;
    std::string target(4096, '\0');
    ssize_t const length = sys_calls().readlink(entry.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return entry;
    target.resize(static_cast<std::size_t>(length));
    if (target[0] != '/')
        target = folder + "/" + target;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return target;
}

}

std::optional<std::string> existing_drive_map_folder()
{
    std::string const folder = config_home() + "/quorvane/dosdevices";
    struct stat info {};
    // Only a folder that is not there is no map: one that cannot be looked
    // at is used, and reading it then says why it cannot be.
    if (sys_calls().stat(folder.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return folder;
    return std::nullopt;
}

std::string default_drive_map_folder()
{
    if (std::optional<std::string> const existing = existing_drive_map_folder())
        return *existing;
    std::string const folder = config_home() + "/quorvane/dosdevices";
    // A folder that cannot be made leaves the map empty: every drive is then
    // unmapped, which each call reports.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        sys_calls().mkdir(folder.substr(0, slash).c_str(), 0777);
    sys_calls().mkdir(folder.c_str(), 0777);
    sys_calls().symlink("/", (folder + "/z:").c_str());
    return folder;
}

void use_drive_map_folder(std::string const& folder)
{
    DriveMapState& map = state();
    map.roots = {};
    map.chosen = true;
    map.unread.clear();
    DIR* dir = sys_calls().opendir(folder.c_str());
    if (dir == nullptr) {
        map.unread = "The drive map " + folder + " cannot be read (" + std::strerror(errno) + ").";
        return;
    }
    for (;;) {
        errno = 0;
        dirent const* entry = sys_calls().readdir(dir);
        if (entry == nullptr) {
            // A listing that stops short may have left drives out.
            if (errno != 0)
                map.unread = "The drive map " + folder + " cannot be read to its end (" + std::strerror(errno) + ").";
            break;
        }
        std::string const name = entry->d_name;
        if (name.size() != 2 || name[1] != ':')
            continue;
        if (auto const index = drive_index(name[0]))
            map.roots[*index] = root_of_entry(folder, name);
    }
    sys_calls().closedir(dir);
}

std::string drive_map_unread()
{
    return state().unread;
}

void use_drive_map(std::map<char, std::string> const& roots)
{
    DriveMapState& map = state();
    map.roots = {};
    map.chosen = true;
    map.unread.clear();
    for (auto const& [letter, root] : roots) {
        if (auto const index = drive_index(letter))
            map.roots[*index] = root;
    }
}

std::optional<std::string> drive_root(char letter)
{
    auto const index = drive_index(letter);
    if (!index)
        return std::nullopt;
    return chosen_state().roots[*index];
}

std::string mapped_drives()
{
    std::string letters;
    DriveMapState const& map = chosen_state();
    for (std::size_t i = 0; i < map.roots.size(); ++i) {
        if (map.roots[i])
            letters.push_back(static_cast<char>('a' + i));
    }
    return letters;
}

std::optional<std::map<char, std::string>> chosen_drive_map()
{
    DriveMapState const& map = state();
    if (!map.chosen)
        return std::nullopt;
    std::map<char, std::string> roots;
    for (std::size_t i = 0; i < map.roots.size(); ++i) {
        if (map.roots[i])
            roots[static_cast<char>('a' + i)] = *map.roots[i];
    }
    return roots;
}

void forget_drive_map()
{
    state() = DriveMapState {};
}

std::shared_ptr<Volume> volume_of_drive(char letter)
{
    auto const root = drive_root(letter);
    if (!root)
        return nullptr;
    return volume_at(*root);
}

}
