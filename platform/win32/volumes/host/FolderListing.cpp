// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names of a host folder with their kinds, read once.
#include "platform/win32/volumes/host/FolderListing.h"

#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/host/FolderIdentity.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace win32 {

namespace {

// The listing last read, while it may be handed out once more.
struct KeptNames {
    std::string folder;
    struct stat identity {};
    std::shared_ptr<FolderNames const> names;
};

struct Kept {
    KeptNames last;
    std::size_t reads = 0;
};

Kept& kept()
{
    static Kept names;
    return names;
}

// What an entry is by its listing, looking at it only when the listing does
// not tell: FILE_ATTRIBUTE_DIRECTORY for a folder, 0 for anything else, -1
// for an entry gone since it was listed, -2 (errno set) for one that cannot
// be looked at.
int kind_of(int dir_fd, dirent const& listed)
{
    switch (listed.d_type) {
    case DT_DIR:
        return FILE_ATTRIBUTE_DIRECTORY;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return 0;
    }
    struct stat info {};
    if (sys_calls().fstatat(dir_fd, listed.d_name, &info, 0) == 0)
        return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // A link that leads nowhere is listed as the file it is.
    if (sys_calls().fstatat(dir_fd, listed.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    return errno == ENOENT ? -1 : -2;
}

int read_names(std::string const& folder, FolderNames& names)
{
    return read_host_folder(folder, [&names](int dir_fd, dirent const& listed) {
        int const kind = kind_of(dir_fd, listed);
        if (kind == -2)
            return errno;
        if (kind < 0)
            return 0;
        char const* const name = listed.d_name;
        DWORD const attributes = static_cast<DWORD>(kind) | (name[0] == '.' ? FILE_ATTRIBUTE_HIDDEN : 0);
        return names.add(name, attributes) ? 0 : EOVERFLOW;
    });
}

}

int read_host_folder(std::string const& folder, std::function<int(int dir_fd, dirent const& entry)> const& visit)
{
    DIR* dir = sys_calls().opendir(folder.c_str());
    if (dir == nullptr)
        return errno;
    // Each entry is looked at relative to the open folder, which spares
    // walking the folder's path again for every one.
    int const dir_fd = sys_calls().dirfd(dir);
    if (dir_fd < 0) {
        int const error_number = errno;
        sys_calls().closedir(dir);
        return error_number;
    }
    int error_number = 0;
    while (true) {
        errno = 0;
        dirent const* listed = sys_calls().readdir(dir);
        if (listed == nullptr) {
            error_number = errno;
            break;
        }
        if (std::strcmp(listed->d_name, ".") == 0 || std::strcmp(listed->d_name, "..") == 0)
            continue;
        if ((error_number = visit(dir_fd, *listed)) != 0)
            break;
    }
    sys_calls().closedir(dir);
    return error_number;
}

int list_host_folder_names(std::string const& folder, std::shared_ptr<FolderNames const>& names)
{
    Kept& state = kept();
    struct timespec const read_at = reading_starts();
    struct stat identity {};
    bool const known = sys_calls().stat(folder.c_str(), &identity) == 0;
    if (known && state.last.names && state.last.folder == folder && still_the_folder_read(state.last.identity, identity)) {
        // Handed out once more, then let go.
        names = std::move(state.last.names);
        state.last = {};
        return 0;
    }
    state.last = {};
    ++state.reads;
    auto read = std::make_shared<FolderNames>();
    if (int const error_number = read_names(folder, *read))
        return error_number;
    if (known && may_keep_reading(folder, identity, read_at))
        state.last = { folder, identity, read };
    names = std::move(read);
    return 0;
}

std::size_t host_folder_name_reads()
{
    return kept().reads;
}

void forget_host_folder_names()
{
    kept().last = {};
}

}
