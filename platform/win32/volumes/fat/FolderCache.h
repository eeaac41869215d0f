// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the FAT volume knows of the folders of its image, so that
// looking names up does not start a program each time.
//
// Of each folder it keeps what the programs said: the whole listing once
// the folder was listed, else the names asked for one by one (those there
// and those not) and the patterns searched for, so that a folder of many
// files is never read whole for one name. A change the volume makes is
// written into what is kept as the programs make it; one whose outcome
// cannot be told drops the folder, which is then asked again. Nothing here
// runs a program: the volume asks them (MtoolsCalls.h) and tells the cache.
// Names are found without regard to case (name_key), as FAT finds them.
#pragma once

#include "platform/win32/volumes/Volume.h"
#include "platform/win32/volumes/fat/MtoolsListing.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace win32 {

// An entry as a program listed it or as a change made it, with the case its
// short name is kept in when known (name_after_rename needs it).
struct CachedEntry {
    VolumeEntry entry;
    std::optional<ShortNameCase> short_case;
};

class FolderCache {
public:
    // What asking a folder needs: whether what it holds under `name` is
    // known, there or not. A folder asked of is kept from then on, as empty
    // until told more.
    bool knows(std::string const& folder, std::string const& name);
    // Whether a search of `folder` for `pattern` is answered by what is kept:
    // the whole folder, or that very pattern searched for before.
    bool answers(std::string const& folder, std::string const& pattern);
    // The entry named `name` in `folder`, when kept; else null.
    VolumeEntry const* entry(std::string const& folder, std::string const& name) const;
    // The entries kept of `folder`: all of them once whole() is not null.
    std::vector<VolumeEntry> const& entries(std::string const& folder);
    // Every entry of `folder`, when its whole listing is kept; else null.
    std::vector<VolumeEntry> const* whole(std::string const& folder);

    // What the programs said. The whole listing of `folder`, in place of
    // what was kept; the names in `carried` (files made and not yet in the
    // image) keep the entries kept for them.
    void listed(std::string const& folder, std::vector<CachedEntry> const& listing,
        std::vector<std::string> const& carried = {});
    // The entries found for `name` alone: when none is `name`, it is not there.
    void asked_name(std::string const& folder, std::string const& name, std::vector<CachedEntry> const& found);
    // Every entry of `folder` that matches `pattern`.
    void asked_pattern(std::string const& folder, std::string const& pattern, std::vector<CachedEntry> const& found);

    // The changes the volume makes. A file written at `path`, when its
    // folder is kept: a file it replaced keeps its name as it was spelled,
    // its case and its hidden and system attributes.
    void wrote_file(std::string const& path, CachedEntry written);
    // A name claimed in `path`'s folder, kept from then on (a file made
    // through a handle, in the image when the handle is flushed).
    void claimed(std::string const& path, CachedEntry claimed);
    // A folder made at `path`: in its parent when kept, and known to hold
    // nothing.
    void made_folder(std::string const& path, CachedEntry made);
    // The entry at `path` gone (deleted, moved away, a folder removed).
    void removed(std::string const& path);
    // A rename within one folder, as mren names the entry: the name `to`
    // is spelled in the case the entry's short name was kept in.
    enum class Rename { FolderNotKept, Renamed, CannotTell };
    Rename renamed(std::string const& from, std::string const& to);
    // A file written afresh under a new spelling of its name, in place of
    // `from`, as `written` says.
    void respelled(std::string const& from, CachedEntry written);
    // The read-only attribute of `path` set or cleared: false when its
    // folder is not kept, for the volume to drop it.
    bool set_read_only(std::string const& path, bool read_only);
    // The folders `touched` and every folder below them, asked again when
    // needed.
    void forget(std::vector<std::string> const& touched);
    void forget_everything();

private:
    // What is known of a folder: every entry once `complete`, else the
    // entries asked for, the keys of names asked for and not there, and
    // the patterns (UTF-8, Windows') whose every match is in `entries`.
    struct Folder {
        std::vector<VolumeEntry> entries;
        // The case each entry's short name is kept with, when known.
        std::vector<std::optional<ShortNameCase>> cases;
        // The key of each name (name_key), for finding it without regard
        // to case.
        std::unordered_map<std::string, std::size_t> by_key;
        bool complete = false;
        std::set<std::string> absent;
        std::vector<std::string> patterns;
    };
    Folder* kept(std::string const& folder);
    static void put(Folder& folder, CachedEntry entry);

    std::map<std::string, Folder> m_folders;
};

}
