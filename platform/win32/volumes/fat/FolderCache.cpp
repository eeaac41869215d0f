// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the FAT volume knows of the folders of its image.
#include "platform/win32/volumes/fat/FolderCache.h"

#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/volumes/fat/FatEntry.h"
#include "platform/win32/volumes/fat/FatPaths.h"

#include <algorithm>

namespace win32 {

// Holds, per folder path, the entries, missing names and searched patterns reported so far, and
// answers lookups from them. A caller first asks whether a name or pattern is already settled; if
// it isn't, the outcome of asking is handed in, and later lookups are served from memory.
// Additions go through one merge step, which keeps three structures in agreement: the entry list,
// the parallel list of short-name cases, and the map from name key to their shared index. Later
// changes edit the same record, so it must be told of each one.
FolderCache::Folder* FolderCache::kept(std::string const& folder)
{
    auto const found = m_folders.find(folder);
    return found == m_folders.end() ? nullptr : &found->second;
}

void FolderCache::put(Folder& folder, CachedEntry cached)
{
    std::string const key = name_key(cached.entry.name);
    // A name is never both present and absent, so a name that comes back loses its mark here.
    folder.absent.erase(key);
    if (auto const same = folder.by_key.find(key); same != folder.by_key.end()) {
        // The index stays the same, so by_key needs no change.
        folder.entries[same->second] = std::move(cached.entry);
        folder.cases[same->second] = cached.short_case;
        return;
    }
    // The size before the push is the new entry's index: with three entries kept, the key maps to
    // 3 and both pushes fill slot 3.
    folder.by_key.emplace(key, folder.entries.size());
    folder.entries.push_back(std::move(cached.entry));
    folder.cases.push_back(cached.short_case);
}

bool FolderCache::knows(std::string const& folder, std::string const& name)
{
    Folder const& known = m_folders[folder];
    if (known.complete)
        return true;
    std::string const key = name_key(name);
    if (known.by_key.contains(key) || known.absent.contains(key))
        return true;
    // A pattern already searched settles its misses too: after "*.txt", a "b.txt" that is not in
    // by_key is known not to exist.
    return std::any_of(known.patterns.begin(), known.patterns.end(),
        [&](std::string const& pattern) { return name_matches(pattern, name); });
}

bool FolderCache::answers(std::string const& folder, std::string const& pattern)
{
    Folder const& known = m_folders[folder];
    // Patterns are compared as exact text, so "*.TXT" is not answered by an earlier "*.txt".
    return known.complete || std::find(known.patterns.begin(), known.patterns.end(), pattern) != known.patterns.end();
}

VolumeEntry const* FolderCache::entry(std::string const& folder, std::string const& name) const
{
    auto const found = m_folders.find(folder);
    if (found == m_folders.end())
        return nullptr;
    auto const at = found->second.by_key.find(name_key(name));
    // The pointer leads into the entries vector, so it holds only until the folder's record next
    // changes.
    return at == found->second.by_key.end() ? nullptr : &found->second.entries[at->second];
}

std::vector<VolumeEntry> const& FolderCache::entries(std::string const& folder)
{
    return m_folders[folder].entries;
}

std::vector<VolumeEntry> const* FolderCache::whole(std::string const& folder)
{
    Folder const& known = m_folders[folder];
    return known.complete ? &known.entries : nullptr;
}

void FolderCache::listed(
    std::string const& folder, std::vector<CachedEntry> const& listing, std::vector<std::string> const& carried)
{
    Folder& known = m_folders[folder];
    // Built apart because the carried entries are still read from the old record, which is
    // replaced only at the end.
    Folder fresh;
    for (CachedEntry const& cached : listing)
        put(fresh, cached);
    // Carried names come after the listing, so their kept entries win over listed ones with the
    // same key.
    for (std::string const& name : carried) {
        if (auto const at = known.by_key.find(name_key(name)); at != known.by_key.end())
            put(fresh, { known.entries[at->second], known.cases[at->second] });
    }
    fresh.complete = true;
    known = std::move(fresh);
}

void FolderCache::asked_name(std::string const& folder, std::string const& name, std::vector<CachedEntry> const& found)
{
    Folder& known = m_folders[folder];
    for (CachedEntry const& cached : found)
        put(known, cached);
    // Checked after the merge and against everything kept, since `found` may hold only entries
    // with other names.
    if (std::string const key = name_key(name); !known.by_key.contains(key))
        known.absent.insert(key);
}

void FolderCache::asked_pattern(
    std::string const& folder, std::string const& pattern, std::vector<CachedEntry> const& found)
{
    Folder& known = m_folders[folder];
    for (CachedEntry const& cached : found)
        put(known, cached);
    known.patterns.push_back(pattern);
}

void FolderCache::wrote_file(std::string const& path, CachedEntry written)
{
    Folder* const folder = kept(fat_parent_of(path));
    if (folder == nullptr)
        return;
    if (auto const same = folder->by_key.find(name_key(written.entry.name)); same != folder->by_key.end()) {
        // A file replaced keeps the name it had, and its hidden and system
        // attributes.
        VolumeEntry const& old = folder->entries[same->second];
        written.entry.name = old.name;
        // Only these two bits pass over: an old hidden, read-only file replaced by a plain archive
        // one becomes archive and hidden.
        written.entry.attributes |= old.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        written.short_case = folder->cases[same->second];
    }
    put(*folder, std::move(written));
}

void FolderCache::claimed(std::string const& path, CachedEntry claimed)
{
    // Unlike wrote_file, this starts a record for a folder that has none, so the claim is not
    // lost.
    put(m_folders[fat_parent_of(path)], std::move(claimed));
}

void FolderCache::made_folder(std::string const& path, CachedEntry made)
{
    if (Folder* const parent = kept(fat_parent_of(path)))
        put(*parent, std::move(made));
    // A new folder holds nothing.
    Folder& inside = m_folders[path];
    // Clears anything remembered under this path, such as names once found absent.
    inside = {};
    inside.complete = true;
}

void FolderCache::removed(std::string const& path)
{
    Folder* const folder = kept(fat_parent_of(path));
    if (folder == nullptr)
        return;
    std::string const key = name_key(fat_last_name_of(path));
    // Marked before the lookup, so a name whose entry was never kept is still known to be gone. A
    // complete folder needs no mark: not being in by_key says it.
    if (!folder->complete)
        folder->absent.insert(key);
    auto const at = folder->by_key.find(key);
    if (at == folder->by_key.end())
        return;
    std::size_t const index = at->second;
    folder->by_key.erase(at);
    std::size_t const last = folder->entries.size() - 1;
    // The last entry fills the gap: removing B from A, B, C, D gives A, D, C, and D's key now maps
    // to 1. When the removed entry is itself the last, this is skipped, as it would put the erased
    // key back.
    if (index != last) {
        folder->entries[index] = std::move(folder->entries[last]);
        folder->cases[index] = folder->cases[last];
        folder->by_key[name_key(folder->entries[index].name)] = index;
    }
    folder->entries.pop_back();
    folder->cases.pop_back();
}

FolderCache::Rename FolderCache::renamed(std::string const& from, std::string const& to)
{
    Folder* const folder = kept(fat_parent_of(from));
    if (folder == nullptr)
        return Rename::FolderNotKept;
    auto const at = folder->by_key.find(name_key(fat_last_name_of(from)));
    // Without the case of its short name, what the entry is called now
    // cannot be told.
    if (at == folder->by_key.end() || !folder->cases[at->second])
        return Rename::CannotTell;
    // Copied out first, because removed() overwrites or drops the slot.
    VolumeEntry entry = folder->entries[at->second];
    ShortNameCase const short_case = *folder->cases[at->second];
    removed(from);
    // Drops an entry the rename replaces. When both names share a key there is nothing left to
    // drop, and put clears the absent mark.
    removed(to);
    entry.name = name_after_rename(fat_last_name_of(to), short_case);
    // When the new name yields no short-name case, none is stored, and a further rename of this
    // entry returns CannotTell.
    std::optional<ShortNameCase> const new_case
        = short_name_case(entry.name) ? std::optional<ShortNameCase>(short_case) : std::nullopt;
    put(*folder, { std::move(entry), new_case });
    return Rename::Renamed;
}

void FolderCache::respelled(std::string const& from, CachedEntry written)
{
    // put replaces only an entry with the same key, so without this a new name with another key
    // would leave both.
    removed(from);
    put(m_folders[fat_parent_of(from)], std::move(written));
}

bool FolderCache::set_read_only(std::string const& path, bool read_only)
{
    Folder* const folder = kept(fat_parent_of(path));
    if (folder == nullptr)
        return false;
    if (auto const at = folder->by_key.find(name_key(fat_last_name_of(path))); at != folder->by_key.end())
        set_fat_read_only(folder->entries[at->second], read_only);
    // True even when the entry itself is not kept, as no stale attribute is then held.
    return true;
}

void FolderCache::forget(std::vector<std::string> const& touched)
{
    // The loop header does not advance: erase invalidates the iterator and returns the next one.
    for (auto folder = m_folders.begin(); folder != m_folders.end();)
        folder = fat_lies_under(folder->first, touched) ? m_folders.erase(folder) : std::next(folder);
}

void FolderCache::forget_everything()
{
    m_folders.clear();
}

}
