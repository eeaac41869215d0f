// Quorvane - listing a folder.
//
// FindFirstFileA reads the whole matching listing at once, sorted as
// Windows' own file system gives it (by name without regard to case), so
// that the listing does not depend on the host's order and a folder changed
// while it is walked does not confuse it.
#include "platform/win32/CodePage.h"
#include "platform/win32/ErrnoMap.h"
#include "platform/win32/FileAttributes.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/HostPath.h"
#include "platform/win32/LastError.h"
#include "platform/win32/NameCompare.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Utf8.h"
#include "platform/win32/Windows.h"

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

struct Entry {
    std::string host_name;
    std::u32string sort_key;
    WIN32_FIND_DATAA data;
};

Entry entry_of(std::string const& shown_name, DWORD attributes, struct stat const& info)
{
    Entry entry { shown_name, {}, {} };
    for (char32_t character : win32::decode_utf8(shown_name))
        entry.sort_key.push_back(win32::upper_case_of(character));
    entry.data.dwFileAttributes = attributes;
    auto const size = S_ISDIR(info.st_mode) ? std::uint64_t { 0 } : static_cast<std::uint64_t>(info.st_size);
    entry.data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    entry.data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::string const name = win32::code_page_from_utf8(shown_name);
    std::size_t const length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(entry.data.cFileName, name.data(), length);
    entry.data.cFileName[length] = '\0';
    return entry;
}

}

// A folder of the volume as its parent lists it; the root as the volume
// gives it.
std::optional<win32::HostEntry> folder_entry(win32::Volume& volume, std::string const& folder)
{
    win32::HostEntry entry;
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
    if (data == nullptr)
        return no_handle(ERROR_INVALID_PARAMETER);
    auto const path = win32::resolve_host_path(pattern, win32::NameUse::Pattern);
    if (path.error != ERROR_SUCCESS)
        return no_handle(path.error);
    if (path.given_name.empty())
        return no_handle(ERROR_FILE_NOT_FOUND);

    std::vector<Entry> entries;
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

    std::vector<win32::HostEntry> listed;
    if (volume.list(folder, listed) != 0)
        return no_handle(win32::error_from_errno(errno));
    for (win32::HostEntry const& found : listed) {
        if (win32::name_matches(path.given_name, found.name))
            entries.push_back(entry_of(found.name, found.attributes, found.info));
    }
    if (entries.empty())
        return no_handle(ERROR_FILE_NOT_FOUND);
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(dot_entries), entries.end(), [](Entry const& a, Entry const& b) {
        return a.sort_key != b.sort_key ? a.sort_key < b.sort_key : a.host_name < b.host_name;
    });

    win32::Listing listing;
    for (Entry const& entry : entries)
        listing.entries.push_back(entry.data);
    *data = listing.entries.front();
    listing.next = 1;
    return win32::add_handle(std::move(listing));
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    auto* listing = win32::listing_of(find);
    if (listing == nullptr || data == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (listing->next >= listing->entries.size())
        return fail(ERROR_NO_MORE_FILES);
    *data = listing->entries[listing->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    if (win32::listing_of(find) == nullptr || !win32::remove_handle(find))
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
