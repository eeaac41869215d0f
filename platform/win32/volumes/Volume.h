// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what a drive is underneath: the interface every kind of volume
// fills in (host/ a host folder, fat/ a FAT file system on a disk image).
//
// Every Windows file function resolves its name to a volume and a path
// inside it (state/NameResolution.h), decides by the Win32 rules what to do, and then
// asks the volume for one of the small set of primitives below. The rules
// live once, in the functions; a volume only knows how to find, read and
// change its entries.
//
// Paths are in the volume's own form, UTF-8 and '/'-separated: on a host
// folder the host path, on an image the path from the image's root
// ("/windows/logow.sys").
//
// One error convention for every call: 0 on success, else the errno that
// says why (ENOENT, EACCES, ENOSPC, ETXTBSY, ...). A volume never sets a
// Win32 error; the functions above turn the errno into one, once, through
// failure_from_errno (VolumeFailure.h). A volume that can say why in words
// gives its errno through refuse_with(), and the sentence goes with it. An entry found carries its errno the same
// way, in VolumeEntry::error_number.
#pragma once

#include "platform/win32/Types.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace win32 {

// One entry of a folder on a volume.
struct VolumeEntry {
    // 0 when found; ENOENT when the folder holds no such name; else the
    // errno of what failed (EACCES for a folder that cannot be read, ...).
    int error_number = 0;
    // The name as the volume spells it, UTF-8.
    std::string name;
    // The entry's kind, size, times and permissions, as stat() gives them
    // on a host folder and as the volume makes them up elsewhere.
    struct stat info {};
    // The Windows attributes.
    DWORD attributes = 0;
};

// The names of a folder's entries and what the folder's own listing tells
// of each, for listings that show names and nothing else. Kept compact: a
// name costs its bytes and five more.
class FolderNames {
public:
    // The only attributes a name carries: what the entry's kind and name
    // tell without a look at the entry itself.
    static constexpr DWORD kind_attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

    // Adds a UTF-8 name with its attributes (those of kind_attributes
    // only are kept). Gives false, adding nothing, when the names would
    // outgrow what the listing can hold (4 GiB of names).
    bool add(std::string_view name, DWORD attributes)
    {
        if (m_text.size() + name.size() + 1 > UINT32_MAX)
            return false;
        m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        m_kinds.push_back(pack(attributes));
        m_text.append(name);
        m_text.push_back('\0');
        return true;
    }
    std::size_t size() const { return m_starts.size(); }
    std::string_view name(std::size_t index) const { return m_text.c_str() + m_starts[index]; }
    DWORD attributes(std::size_t index) const
    {
        std::uint8_t const kind = m_kinds[index];
        return ((kind & 1) != 0 ? FILE_ATTRIBUTE_DIRECTORY : 0) | ((kind & 2) != 0 ? FILE_ATTRIBUTE_HIDDEN : 0)
            | ((kind & 4) != 0 ? FILE_ATTRIBUTE_SYSTEM : 0);
    }

private:
    static std::uint8_t pack(DWORD attributes)
    {
        return static_cast<std::uint8_t>(((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0)
            | ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? 2 : 0) | ((attributes & FILE_ATTRIBUTE_SYSTEM) != 0 ? 4 : 0));
    }

    std::string m_text; // every name, each followed by a '\0'
    std::vector<std::uint32_t> m_starts;
    std::vector<std::uint8_t> m_kinds;
};

class Volume {
public:
    virtual ~Volume() = default;

    // The root's information, or ENOMEDIUM when the drive cannot be used
    // now (its folder is missing, its image cannot be read).
    virtual int root_info(struct stat& info) = 0;
    // The path of the root.
    virtual std::string root() const = 0;
    // A path with a name added.
    virtual std::string join(std::string const& folder, std::string const& name) const = 0;
    // The folder that holds a path; the root for the root itself.
    virtual std::string parent_of(std::string const& path) const = 0;

    // Looks a UTF-8 name up in a folder without regard to case, as
    // find_in_folder does, filling the entry's Windows attributes.
    virtual VolumeEntry find(std::string const& folder, std::string const& name) = 0;
    // The same, for a folder whose information the caller has just taken
    // (by root_info() or the find() of the folder itself): a volume that
    // keeps an index of its folders' names may answer from it.
    virtual VolumeEntry find(std::string const& folder, struct stat const& /*folder_info*/, std::string const& name)
    {
        return find(folder, name);
    }
    // Only the name as spelled, where the volume tells case apart; a volume
    // that does not finds it as find() does.
    virtual VolumeEntry find_as_spelled(std::string const& folder, std::string const& name) { return find(folder, name); }
    // Every entry of a folder but "." and "..".
    virtual int list(std::string const& folder, std::vector<VolumeEntry>& entries) = 0;
    // The entries whose names (UTF-8) pass `wanted`. With `folders_only`
    // the volume may leave out entries it can tell are not folders without
    // looking at them; the caller still checks what it is given. A volume
    // that reads each entry's information apart reads it only for the
    // entries that pass.
    virtual int list(std::string const& folder, std::function<bool(std::string_view)> const& wanted,
        bool /*folders_only*/, std::vector<VolumeEntry>& entries)
    {
        std::vector<VolumeEntry> all;
        if (int const error_number = list(folder, all))
            return error_number;
        for (VolumeEntry& entry : all) {
            if (wanted(entry.name))
                entries.push_back(std::move(entry));
        }
        return 0;
    }
    // Every entry's name but "." and "..", with the attributes its kind
    // tells (FolderNames::kind_attributes). A volume that reads each
    // entry's information apart looks only at the entries whose kind the
    // folder's listing does not tell, and may hand out names it read
    // before while the folder is provably unchanged since. This one takes
    // them from list().
    virtual int list_names(std::string const& folder, std::shared_ptr<FolderNames const>& names)
    {
        std::vector<VolumeEntry> all;
        if (int const error_number = list(folder, all))
            return error_number;
        auto listed = std::make_shared<FolderNames>();
        for (VolumeEntry const& entry : all) {
            if (!listed->add(entry.name, entry.attributes))
                return EOVERFLOW;
        }
        names = std::move(listed);
        return 0;
    }

    // The same for a search by a Windows pattern (UTF-8) that `wanted`
    // applies: a volume that can ask for the matching names alone, without
    // reading the folder whole, does.
    virtual int list_matching(std::string const& folder, std::string const& /*pattern*/,
        std::function<bool(std::string_view)> const& wanted, bool folders_only, std::vector<VolumeEntry>& entries)
    {
        return list(folder, wanted, folders_only, entries);
    }

    // Opens a file as open(2) does, giving in `fd` a descriptor that the
    // handle reads and writes with the host's calls. What was written
    // reaches the volume by flush() or close(), told whether anything was
    // written; close() closes the descriptor whatever it gives.
    virtual int open(std::string const& path, int flags, mode_t mode, int& fd) = 0;
    virtual int flush(int fd, bool written) = 0;
    virtual int close(int fd, bool written) = 0;
    // Maps the first `length` bytes of a file open as `fd`, private to the
    // process and writable only by it (a page it writes becomes its own
    // copy), giving the address in `view`. A volume that offers the
    // system's own pages of its files does; one whose files are read
    // through programs refuses with ENOTSUP, and the caller reads instead.
    virtual int map(int /*fd*/, std::size_t /*length*/, void*& /*view*/) { return ENOTSUP; }

    virtual int rename(std::string const& from, std::string const& to) = 0;
    virtual int unlink(std::string const& path) = 0;
    virtual int mkdir(std::string const& path) = 0;
    virtual int rmdir(std::string const& path) = 0;
    // Makes an entry read-only or writable; `info` is its information as
    // just found. A volume that keeps no such bit refuses.
    virtual int set_read_only(std::string const& /*path*/, struct stat const& /*info*/, bool /*read_only*/)
    {
        return ENOTSUP;
    }
    // Writes a folder's entries through to the disk, so that a rename in it
    // outlives a crash. A volume that writes every change through already
    // has nothing to do.
    virtual int flush_folder(std::string const& /*path*/) { return 0; }

    // A hint that the files at `paths` are about to be looked up and read
    // whole. Each path is the names of the folders on the way from the root
    // and then the file's (UTF-8), as the caller spells them, none of them
    // looked up yet. A volume whose questions cost less asked together than
    // one by one may ask them now, and answer from that when they come; it
    // fails nothing here, and a question its answers do not settle is asked
    // when it comes, as without the hint. This one has nothing to gain.
    virtual void expect_reads(std::vector<std::vector<std::string>> const& /*paths*/) {}

    // The whole of a file.
    virtual int read_all(std::string const& path, std::string& bytes) = 0;
    // Copies a file of this volume to another path on it, as
    // write_into_place puts one; `source_mode` read-only gives a read-only
    // copy.
    virtual int copy_within(std::string const& source, mode_t source_mode, std::string const& target) = 0;
    // Puts `bytes` at `path` so that the file there is never half written:
    // the old file stays whole until the new one is complete. A read-only
    // copy is made read-only.
    virtual int write_into_place(std::string const& path, std::string const& bytes, bool read_only) = 0;

    // Two volumes with the same identity share one name space; on the host
    // (empty identity) two paths may still name one file through links.
    virtual std::string identity() const = 0;

    virtual UINT drive_type() = 0;
    // The volume label in the code page; empty without one.
    virtual std::string label() = 0;
    virtual DWORD serial_number() = 0;
    virtual std::string file_system_name() = 0;
    // Why root_info() last failed, in words for the user (UTF-8), when the
    // volume knows more than that the drive has no medium; else empty.
    virtual std::string problem() const { return {}; }
};

}
