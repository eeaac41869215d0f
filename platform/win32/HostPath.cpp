// Quorvane - resolving a Windows name to a host path.
#include "platform/win32/HostPath.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/CurrentDirectory.h"
#include "platform/win32/DriveMap.h"
#include "platform/win32/ErrnoMap.h"
#include "platform/win32/HostLookup.h"
#include "platform/win32/SysCalls.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace win32 {

namespace {

// Characters Windows refuses in a file name. The wildcards are allowed in
// the last component of a listing's pattern.
bool valid_component(std::string_view component, bool wildcards_allowed)
{
    for (char c : component) {
        auto const byte = static_cast<unsigned char>(c);
        // Without the cast, a char that is signed would make bytes from 0x80 up negative, and they
        // would be refused as control characters.
        if (byte < 0x20 || std::strchr("\"<>|:", c) != nullptr)
            return false;
        if (!wildcards_allowed && (c == '*' || c == '?'))
            return false;
    }
    return true;
}

// The code of a lookup on the way to the last component that failed.
DWORD error_on_the_way(int error_number)
{
    if (error_number == ENOENT || error_number == ENOTDIR)
        return ERROR_PATH_NOT_FOUND;
    return error_from_errno(error_number);
}

}

// Checks the whole name before touching the disk, then walks from the drive's root one component
// at a time, path.host growing with each folder found. A missing last component is no error:
// exists stays false and host says where it would be made, which CreateDirectoryA relies on.
HostPath resolve_host_path(LPCSTR name, NameUse use)
{
    HostPath path;
    if (name == nullptr) {
        path.error = ERROR_INVALID_PARAMETER;
        return path;
    }
    if (name[0] == '\0') {
        path.error = ERROR_PATH_NOT_FOUND;
        return path;
    }
    if (std::strlen(name) > MAX_PATH) {
        path.error = ERROR_FILENAME_EXCED_RANGE;
        return path;
    }
    auto const full = full_path_of(name, current_directories(), path.error);
    if (!full)
        return path;
    // The name as given was measured above; a short relative one can still grow too long once made
    // full.
    if (full->path.size() >= MAX_PATH) {
        path.error = ERROR_FILENAME_EXCED_RANGE;
        return path;
    }
    path.windows = full->path;
    path.trailing_separator = full->trailing_separator;

    std::vector<std::string_view> const components = components_of(full->path);
    for (std::size_t i = 0; i < components.size(); ++i) {
        bool const last = i + 1 == components.size();
        // With NameUse::Pattern "a\b*" passes, but "a*\b" is refused.
        if (!valid_component(components[i], last && use == NameUse::Pattern)) {
            path.error = ERROR_INVALID_NAME;
            return path;
        }
    }

    auto const root = drive_root(full->path[0]);
    if (!root) {
        path.error = ERROR_PATH_NOT_FOUND;
        return path;
    }
    if (sys_calls().stat(root->c_str(), &path.info) != 0 || !S_ISDIR(path.info.st_mode)) {
        path.error = ERROR_NOT_READY;
        return path;
    }

    path.host = *root;
    path.parent_host = *root;
    // The root keeps the info from the stat() above and is its own parent. given_name stays empty,
    // so FindFirstFileA finds nothing for it.
    if (components.empty()) {
        path.exists = true;
        path.is_root = true;
        return path;
    }

    // A pattern ending in a separator has an empty last component: every
    // component given is a folder on the way.
    std::size_t const folders_on_the_way
        = use == NameUse::Pattern && path.trailing_separator ? components.size() : components.size() - 1;
    for (std::size_t i = 0; i < folders_on_the_way; ++i) {
        HostEntry const entry = find_in_folder(path.host, utf8_from_code_page(components[i]));
        if (entry.error_number != 0) {
            path.error = error_on_the_way(entry.error_number);
            return path;
        }
        // A link leading nowhere is found with the link's own info, so it stops the walk here.
        if (!S_ISDIR(entry.info.st_mode)) {
            path.error = ERROR_PATH_NOT_FOUND;
            return path;
        }
        // Takes the spelling found on the disk, since the next lookup needs a host path that
        // exists.
        path.host = join_host_path(path.host, entry.name);
    }

    path.parent_host = path.host;
    // Drops the root's info, which would otherwise pass for that of a last component not found.
    path.info = {};
    if (folders_on_the_way == components.size())
        return path;
    path.given_name = utf8_from_code_page(components.back());
    // A pattern is not looked up: the caller matches given_name against the entries of
    // parent_host.
    if (use == NameUse::Pattern)
        return path;

    HostEntry const entry = find_in_folder(path.parent_host, path.given_name);
    if (entry.error_number == 0) {
        path.exists = true;
        path.info = entry.info;
        path.host = join_host_path(path.parent_host, entry.name);
    } else if (entry.error_number == ENOENT) {
        path.host = join_host_path(path.parent_host, path.given_name);
    } else {
        path.error = error_from_errno(entry.error_number);
        return path;
    }
    // "a.txt\" names a file as if it were a folder; NameUse::Folder lets the separator pass.
    if (use == NameUse::File && path.trailing_separator && !path.is_folder())
        path.error = ERROR_INVALID_NAME;
    return path;
}

// Compares device and inode as well as the path, so two hard links to a file count as the same.
// Names that do not exist are never the same, even when spelled alike.
bool same_host_file(HostPath const& a, HostPath const& b)
{
    if (!a.exists || !b.exists)
        return false;
    return a.host == b.host || (a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino);
}

}
