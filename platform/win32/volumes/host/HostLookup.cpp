// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - case-insensitive lookup of host names.
#include "platform/win32/volumes/host/HostLookup.h"

#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/host/NameIndex.h"

#include <cerrno>

namespace win32 {

namespace {

// stat() of the entry, or lstat() when it is a link that leads nowhere.
int stat_entry(std::string const& path, struct stat& info)
{
    if (sys_calls().stat(path.c_str(), &info) == 0)
        return 0;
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

VolumeEntry find_spelled_in_folder(std::string const& folder, std::string const& name)
{
    VolumeEntry entry;
    entry.error_number = stat_entry(join_host_path(folder, name), entry.info);
    if (entry.error_number == 0)
        entry.name = name;
    return entry;
}

VolumeEntry find_in_folder(std::string const& folder, std::string const& name, struct stat const* folder_info)
{
    VolumeEntry entry;
    std::string const key = name_key(name);
    IndexedName indexed;
    IndexAnswer answer = IndexAnswer::Unknown;
    if (folder_info != nullptr)
        answer = ask_name_index(folder, *folder_info, key, indexed);
    if (answer == IndexAnswer::Absent) {
        entry.error_number = ENOENT;
        return entry;
    }

    // The spelling given comes first, unless the index already knows it is
    // the only spelling there is of that name.
    bool const spelling_decides = answer == IndexAnswer::Unknown || indexed.several;
    if (spelling_decides) {
        entry.error_number = stat_entry(join_host_path(folder, name), entry.info);
        if (entry.error_number != ENOENT) {
            if (entry.error_number == 0)
                entry.name = name;
            return entry;
        }
    }
    if (answer == IndexAnswer::Unknown) {
        if (int const error_number = read_name_index(folder, key, answer, indexed)) {
            entry.error_number = error_number;
            return entry;
        }
        if (answer == IndexAnswer::Absent) {
            entry.error_number = ENOENT;
            return entry;
        }
    }
    entry.error_number = stat_entry(join_host_path(folder, indexed.first), entry.info);
    if (entry.error_number == 0)
        entry.name = indexed.first;
    return entry;
}

}
