// Quorvane - case-insensitive lookup of host names.
#include "platform/win32/HostLookup.h"

#include "platform/win32/NameCompare.h"
#include "platform/win32/SysCalls.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace win32 {

namespace {

// stat() of the entry, or lstat() when it is a link that leads nowhere.
int stat_entry(std::string const& path, struct stat& info)
{
    if (sys_calls().stat(path.c_str(), &info) == 0)
        return 0;
    // Kept before lstat() can overwrite errno, so that a failure reports what stat() said.
    int const error_number = errno;
    if (error_number == ENOENT && sys_calls().lstat(path.c_str(), &info) == 0)
        return 0;
    return error_number;
}

}

std::string join_host_path(std::string const& folder, std::string const& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Tries the name as spelled first and reads the folder only after ENOENT; any other error is
// returned at once. On success entry.name holds the spelling on the disk, which may differ in case
// from the one asked for.
HostEntry find_in_folder(std::string const& folder, std::string const& name)
{
    HostEntry entry;
    entry.error_number = stat_entry(join_host_path(folder, name), entry.info);
    if (entry.error_number != ENOENT) {
        if (entry.error_number == 0)
            entry.name = name;
        return entry;
    }

    DIR* dir = sys_calls().opendir(folder.c_str());
    if (dir == nullptr) {
        entry.error_number = errno;
        return entry;
    }
    std::optional<std::string> best;
    while (dirent const* listed = sys_calls().readdir(dir)) {
        if (std::strcmp(listed->d_name, ".") == 0 || std::strcmp(listed->d_name, "..") == 0)
            continue;
        // Several entries can differ only in case. The smallest in byte order wins, whatever order
        // readdir gives: of "Readme" and "README" it is "README".
        if (same_name(listed->d_name, name) && (!best || *best > listed->d_name))
            best = listed->d_name;
    }
    sys_calls().closedir(dir);
    // The error is still ENOENT from the first try.
    if (!best)
        return entry;
    // The entry may have vanished since it was listed, so this can fail too.
    entry.error_number = stat_entry(join_host_path(folder, *best), entry.info);
    if (entry.error_number == 0)
        entry.name = *best;
    return entry;
}

}
