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
#include "platform/win32/HostLookup.h"
#include "platform/win32/HostPath.h"
#include "platform/win32/LastError.h"
#include "platform/win32/NameCompare.h"
#include "platform/win32/Paths.h"
#include "platform/win32/SysCalls.h"
#include "platform/win32/Utf8.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

Entry entry_of(std::string const& shown_name, std::string const& attributes_name, struct stat const& info)
{
    Entry entry { shown_name, {}, {} };
    for (char32_t character : win32::decode_utf8(shown_name))
        entry.sort_key.push_back(win32::upper_case_of(character));
    entry.data.dwFileAttributes = win32::attributes_of(info, attributes_name);
    auto const size = S_ISDIR(info.st_mode) ? std::uint64_t { 0 } : static_cast<std::uint64_t>(info.st_size);
    entry.data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    entry.data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::string const name = win32::code_page_from_utf8(shown_name);
    std::size_t const length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(entry.data.cFileName, name.data(), length);
    entry.data.cFileName[length] = '\0';
    return entry;
}

std::string parent_folder_of(std::string const& folder)
{
    std::size_t const slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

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
    std::string const& folder = path.parent_host;
    // "." and ".." stand for the folder and its parent, except in a drive's
    // root, which has neither.
    if (win32::components_of(path.windows).size() > 1) {
        struct stat info {};
        if (win32::sys_calls().stat(folder.c_str(), &info) == 0 && win32::name_matches(path.given_name, "."))
            entries.push_back(entry_of(".", "", info));
        std::string const parent = parent_folder_of(folder);
        if (win32::sys_calls().stat(parent.c_str(), &info) == 0 && win32::name_matches(path.given_name, ".."))
            entries.push_back(entry_of("..", "", info));
    }
    std::size_t const dot_entries = entries.size();

    DIR* dir = win32::sys_calls().opendir(folder.c_str());
    if (dir == nullptr)
        return no_handle(win32::error_from_errno(errno));
    while (dirent const* listed = win32::sys_calls().readdir(dir)) {
        std::string const name = listed->d_name;
        if (name == "." || name == ".." || !win32::name_matches(path.given_name, name))
            continue;
        struct stat info {};
        std::string const host = win32::join_host_path(folder, name);
        // An entry that went away while the folder was read is left out.
        if (win32::sys_calls().stat(host.c_str(), &info) != 0 && win32::sys_calls().lstat(host.c_str(), &info) != 0)
            continue;
        entries.push_back(entry_of(name, name, info));
    }
    win32::sys_calls().closedir(dir);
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
