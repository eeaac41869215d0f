// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - resolving a Windows name to a path on its drive's volume.
#include "platform/win32/state/NameResolution.h"

#include "platform/win32/rules/CodePage.h"
#include "platform/win32/rules/FileAttributes.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/volumes/VolumeFailure.h"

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
        if (byte < 0x20 || std::strchr("\"<>|:", c) != nullptr)
            return false;
        if (!wildcards_allowed && (c == '*' || c == '?'))
            return false;
    }
    return true;
}

// The name fails as the volume's errno does, with its sentence.
void fail_as(ResolvedName& path, int error_number, ErrnoUse use)
{
    Failure failure = failure_from_errno(error_number, use);
    path.error = failure.code;
    path.sentence = std::move(failure.sentence);
}

}

ResolvedName resolve_name(LPCSTR name, NameUse use)
{
    ResolvedName path;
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
    if (full->path.size() >= MAX_PATH) {
        path.error = ERROR_FILENAME_EXCED_RANGE;
        return path;
    }
    path.windows = full->path;
    path.trailing_separator = full->trailing_separator;

    std::vector<std::string_view> const components = components_of(full->path);
    for (std::size_t i = 0; i < components.size(); ++i) {
        bool const last = i + 1 == components.size();
        if (!valid_component(components[i], last && use == NameUse::Pattern)) {
            path.error = ERROR_INVALID_NAME;
            return path;
        }
    }

    path.volume = volume_of_drive(full->path[0]);
    if (!path.volume) {
        path.error = ERROR_PATH_NOT_FOUND;
        // Not in a map that could not be read: the drive may be there.
        if (std::string const unread = drive_map_unread(); !unread.empty()) {
            path.error = ERROR_NOT_READY;
            path.sentence = code_page_from_utf8(unread);
        }
        return path;
    }
    Volume& volume = *path.volume;
    if (volume.root_info(path.info) != 0) {
        // A name on the drive failed: the failure says why, which the drive
        // box asking after the drive does not do.
        path.error = ERROR_NOT_READY;
        path.sentence = code_page_from_utf8(volume.problem());
        return path;
    }

    path.host = volume.root();
    path.parent_host = path.host;
    if (components.empty()) {
        path.exists = true;
        path.is_root = true;
        path.attributes = attributes_of(path.info, {});
        return path;
    }

    // A pattern ending in a separator has an empty last component: every
    // component given is a folder on the way. Each folder on the way is
    // looked up with the information of the folder that holds it, so that
    // its index is trusted only while that folder is unchanged: on a host
    // that tells case apart, a second spelling of a component made in a
    // folder on the way changes which folder the name leads to, and only a
    // look at that folder shows it. On a host folder each of these looks
    // starts from the folder found before (HostLookup.h), not from the
    // root again.
    std::size_t const folders_on_the_way
        = use == NameUse::Pattern && path.trailing_separator ? components.size() : components.size() - 1;
    for (std::size_t i = 0; i < folders_on_the_way; ++i) {
        VolumeEntry const entry = volume.find(path.host, path.info, utf8_from_code_page(components[i]));
        if (entry.error_number != 0) {
            fail_as(path, entry.error_number, ErrnoUse::FolderOnTheWay);
            return path;
        }
        if (!S_ISDIR(entry.info.st_mode)) {
            path.error = ERROR_PATH_NOT_FOUND;
            return path;
        }
        path.host = volume.join(path.host, entry.name);
        path.info = entry.info;
    }

    path.parent_host = path.host;
    struct stat const parent_info = path.info;
    path.info = {};
    if (folders_on_the_way == components.size())
        return path;
    path.given_name = utf8_from_code_page(components.back());
    if (use == NameUse::Pattern)
        return path;

    VolumeEntry const entry = use == NameUse::FileAsSpelled ? volume.find_as_spelled(path.parent_host, path.given_name)
                                                          : volume.find(path.parent_host, parent_info, path.given_name);
    if (entry.error_number == 0 && S_ISLNK(entry.info.st_mode)) {
        // A link that leads nowhere is a file that is not there: it reads as
        // missing, and a file put in its place replaces it.
        path.host = volume.join(path.parent_host, entry.name);
    } else if (entry.error_number == 0) {
        path.exists = true;
        path.info = entry.info;
        path.attributes = entry.attributes;
        path.host = volume.join(path.parent_host, entry.name);
    } else if (entry.error_number == ENOENT) {
        path.host = volume.join(path.parent_host, path.given_name);
    } else {
        fail_as(path, entry.error_number, ErrnoUse::Plain);
        return path;
    }
    if ((use == NameUse::File || use == NameUse::FileAsSpelled) && path.trailing_separator && !path.is_folder())
        path.error = ERROR_INVALID_NAME;
    return path;
}

bool same_file(ResolvedName const& a, ResolvedName const& b)
{
    if (!a.exists || !b.exists || !a.volume || !b.volume)
        return false;
    if (a.volume->identity() != b.volume->identity())
        return false;
    if (a.host == b.host)
        return true;
    // Host paths may reach one file by different roads (links, two drives
    // over one folder); an image's paths name each entry one way only.
    return a.volume->identity().empty() && a.info.st_dev == b.info.st_dev && a.info.st_ino == b.info.st_ino;
}

}
