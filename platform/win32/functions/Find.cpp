// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - listing a folder.
//
// FindFirstFileA reads the whole matching listing at once, sorted as
// Windows' own file system gives it (by name without regard to case), so
// that the listing does not depend on the host's order and a folder changed
// while it is walked does not confuse it. The volume looks only at the
// entries whose names match, and a search limited to folders lets it skip
// the entries it knows are something else.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/volumes/VolumeFailure.h"
#include "platform/win32/rules/FileAttributes.h"
#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/state/HandleTable.h"
#include "platform/win32/state/NameResolution.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

using win32::fail;

namespace {

HANDLE no_handle(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

HANDLE no_handle(win32::Failure const& failure)
{
    fail(failure);
    return INVALID_HANDLE_VALUE;
}

// An entry with the key it sorts by.
struct SortedEntry {
    std::string key;
    std::string host_name;
    win32::ListedEntry entry;
};

SortedEntry entry_of(std::string const& host_name, DWORD attributes, struct stat const& info)
{
    SortedEntry sorted { win32::name_key(host_name), host_name, {} };
    sorted.entry.name = win32::code_page_from_utf8(host_name);
    if (sorted.entry.name.size() > MAX_PATH - 1)
        sorted.entry.name.resize(MAX_PATH - 1);
    sorted.entry.attributes = attributes;
    sorted.entry.size = S_ISDIR(info.st_mode) ? std::uint64_t { 0 } : static_cast<std::uint64_t>(info.st_size);
    return sorted;
}

void fill(WIN32_FIND_DATAA& data, win32::ListedEntry const& entry)
{
    data.dwFileAttributes = entry.attributes;
    data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
    std::memcpy(data.cFileName, entry.name.data(), entry.name.size());
    data.cFileName[entry.name.size()] = '\0';
}

}

// A folder of the volume as its parent lists it; the root as the volume
// gives it.
std::optional<win32::VolumeEntry> folder_entry(win32::Volume& volume, std::string const& folder)
{
    win32::VolumeEntry entry;
    if (folder == volume.root()) {
        if (volume.root_info(entry.info) != 0)
            return std::nullopt;
        entry.attributes = win32::attributes_of(entry.info, {});
        return entry;
    }
    entry = volume.find(volume.parent_of(folder), folder.substr(folder.rfind('/') + 1));
    if (entry.error_number != 0)
        return std::nullopt;
    return entry;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    win32::begin_call();
    return FindFirstFileExA(pattern, FindExInfoStandard, data, FindExSearchNameMatch, nullptr, 0);
}

HANDLE FindFirstFileExA(LPCSTR pattern, FINDEX_INFO_LEVELS info_level, void* find_data, FINDEX_SEARCH_OPS search_op,
    void* search_filter, DWORD additional_flags)
{
    win32::begin_call();
    auto* data = static_cast<WIN32_FIND_DATAA*>(find_data);
    if (data == nullptr || search_filter != nullptr || additional_flags != 0
        || (info_level != FindExInfoStandard && info_level != FindExInfoBasic)
        || (search_op != FindExSearchNameMatch && search_op != FindExSearchLimitToDirectories))
        return no_handle(ERROR_INVALID_PARAMETER);
    auto const path = win32::resolve_name(pattern, win32::NameUse::Pattern);
    if (path.error != ERROR_SUCCESS)
        return no_handle(path.failure());
    if (path.given_name.empty())
        return no_handle(ERROR_FILE_NOT_FOUND);

    std::vector<SortedEntry> entries;
    win32::Volume& volume = *path.volume;
    std::string const& folder = path.parent_host;
    // "." and ".." stand for the folder and its parent, except in a drive's
    // root, which has neither. They are folders whatever their names say.
    if (win32::components_of(path.windows).size() > 1) {
        auto const self = folder_entry(volume, folder);
        if (self && win32::name_matches(path.given_name, "."))
            entries.push_back(entry_of(".", self->attributes, self->info));
        auto const parent = folder_entry(volume, volume.parent_of(folder));
        if (parent && win32::name_matches(path.given_name, ".."))
            entries.push_back(entry_of("..", parent->attributes, parent->info));
    }
    std::size_t const dot_entries = entries.size();

    std::vector<win32::VolumeEntry> listed;
    auto const matches = [&path](std::string_view name) { return win32::name_matches(path.given_name, name); };
    if (int const error_number = volume.list_matching(
            folder, path.given_name, matches, search_op == FindExSearchLimitToDirectories, listed))
        return no_handle(win32::failure_from_errno(error_number));
    entries.reserve(entries.size() + listed.size());
    for (win32::VolumeEntry const& found : listed)
        entries.push_back(entry_of(found.name, found.attributes, found.info));
    listed = {};
    if (entries.empty())
        return no_handle(ERROR_FILE_NOT_FOUND);
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(dot_entries), entries.end(),
        [](SortedEntry const& a, SortedEntry const& b) {
            int const order = a.key.compare(b.key);
            return order != 0 ? order < 0 : a.host_name < b.host_name;
        });

    win32::Listing listing;
    listing.entries.reserve(entries.size());
    for (SortedEntry& entry : entries)
        listing.entries.push_back(std::move(entry.entry));
    fill(*data, listing.entries.front());
    listing.next = 1;
    return win32::add_handle(std::move(listing));
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    win32::begin_call();
    auto* listing = win32::listing_of(find);
    if (listing == nullptr || data == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (listing->next >= listing->entries.size())
        return fail(ERROR_NO_MORE_FILES);
    fill(*data, listing->entries[listing->next++]);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    win32::begin_call();
    if (win32::listing_of(find) == nullptr || !win32::remove_handle(find))
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
