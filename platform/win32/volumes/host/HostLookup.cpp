// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - case-insensitive lookup of host names.
#include "platform/win32/volumes/host/HostLookup.h"

#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/host/NameIndex.h"

#include <cerrno>
#include <fcntl.h>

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

// The same for `name` in `folder`, from the folder's descriptor where the
// index gives one. The descriptor is of the folder whose information the
// caller has just taken along its path (same device and inode), so a name
// looked up from it is the name that path holds now: only the walk along
// the path is spared.
int stat_entry_in(int folder_handle, std::string const& folder, std::string const& name, struct stat& info)
{
    if (folder_handle < 0)
        return stat_entry(join_host_path(folder, name), info);
    if (sys_calls().fstatat(folder_handle, name.c_str(), &info, 0) == 0)
        return 0;
    int const error_number = errno;
    if (error_number == ENOENT && sys_calls().fstatat(folder_handle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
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
    int folder_handle = -1;
    if (folder_info != nullptr)
        answer = ask_name_index(folder, *folder_info, key, indexed, folder_handle);
    if (answer == IndexAnswer::Absent) {
        entry.error_number = ENOENT;
        return entry;
    }

    // The spelling given comes first, unless the index already knows it is
    // the only spelling there is of that name.
    bool const spelling_decides = answer == IndexAnswer::Unknown || indexed.several;
    if (spelling_decides) {
        entry.error_number = stat_entry_in(folder_handle, folder, name, entry.info);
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
    entry.error_number = stat_entry_in(folder_handle, folder, indexed.first, entry.info);
    if (entry.error_number == 0)
        entry.name = indexed.first;
    return entry;
}

}
