// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the mtools programs the FAT volume runs, each built in one
// place: the arguments that name an entry of the image as the programs
// match it, and what each program's answer means. Runs them through
// Mtools.h and reads their listings with MtoolsListing.h; keeps nothing.
//
// A program that changes the image gives its run, for the volume to tell
// what the change did (FatVolume.h); one that reads gives 0 or an errno.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/volumes/fat/Mtools.h"
#include "platform/win32/volumes/fat/MtoolsListing.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// An entry as the programs list it, with its FAT attributes.
struct MtoolsListedEntry {
    MtoolsEntry listed;
    DWORD attributes = 0;
};

// What a read ahead asks of one folder: the entries named `names` (each
// one MtoolsCalls::can_ask_for, all of one length) in `folder`, a path from
// the root spelled as the caller spelled it, which the programs match
// without regard to case; with `whole`, every entry of the folder besides.
struct MtoolsFolderAsk {
    std::string folder;
    std::vector<std::string> names;
    bool whole = false;
};

// What the programs answered: each part 0 and its answer, or the errno of
// its program. `named` holds every entry the programs matched for the
// names, in the folder's order, which may be more than those asked for;
// `contents` the bytes of the files among them, one after the other in
// that same order.
struct MtoolsFolderAnswer {
    int named_error = 0;
    std::vector<MtoolsListedEntry> named;
    int contents_error = 0;
    std::string contents;
    int whole_error = 0;
    std::vector<MtoolsListedEntry> all;
};

// The first line of what a program wrote to its standard error, for a
// sentence to the user.
std::string first_error_line(MtoolsRun const& run);

// A read ahead under way (MtoolsCalls::read_ahead).
class MtoolsReadAhead {
public:
    MtoolsReadAhead(MtoolsImage const& image, std::vector<MtoolsFolderAsk> asks);
    std::vector<MtoolsFolderAsk> const& asks() const { return m_asks; }
    // Waits for the programs; an answer for each ask, in order. Once only.
    std::vector<MtoolsFolderAnswer> answers();

private:
    std::vector<MtoolsFolderAsk> m_asks;
    std::vector<std::optional<std::string>> m_patterns;
    std::unique_ptr<MtoolsStarted> m_started;
};

class MtoolsCalls {
public:
    explicit MtoolsCalls(MtoolsImage image)
        : m_image(image)
    {
    }

    // Whether the programs can be asked for `name` alone: the characters
    // they match as the layer does (ASCII, without regard to case), and none
    // that a pattern would take for something else.
    static bool can_ask_for(std::string_view name);
    // A Windows pattern ('*' and '?') as the programs match it, or nothing
    // when it has characters they would take otherwise.
    static std::optional<std::string> pattern_of(std::string_view pattern);

    // The file system's own size in bytes, as minfo tells it (nothing when
    // it does not), and the run, which may have failed.
    MtoolsRun file_system_size(std::optional<std::uint64_t>& bytes) const;
    // The entries of `folder` matching `pattern` (the programs' form, from
    // pattern_of), or all of them with none. A pattern that matches nothing
    // is no failure.
    int list(std::string const& folder, std::string const& pattern, std::vector<MtoolsListedEntry>& entries) const;
    // The entry `name` of `folder` (can_ask_for), and no more; none when
    // there is none.
    int list_name(std::string const& folder, std::string const& name, std::vector<MtoolsListedEntry>& entries) const;
    // Every ask, asked of programs that all run side by side while the
    // caller goes on: of each folder one listing of the names, one of their
    // attributes and one copy of their bytes, each program reading the
    // folder once for all of them (a folder listed whole gives the names'
    // entries from its listing).
    std::unique_ptr<MtoolsReadAhead> read_ahead(std::vector<MtoolsFolderAsk> asks) const;
    // The bytes of the file at `path`, written to `output_fd`.
    int copy_out(std::string const& path, int output_fd) const;

    // A file at `target`, a name new in its folder (a name there already is
    // replaced): the bytes of `input_fd` when `source` is empty, else those
    // of the file `source` in the image.
    MtoolsRun copy_in(std::string const& source, std::string const& target, int input_fd = -1) const;
    // Sets the read-only, hidden and system attributes of `attributes` on
    // `path`.
    MtoolsRun add_attributes(DWORD attributes, std::string const& path) const;
    MtoolsRun set_read_only(std::string const& path, bool read_only) const;
    // Renames within one folder, over any entry named `to` (mren).
    MtoolsRun rename_within(std::string const& from, std::string const& to) const;
    // Moves into another folder, over any entry named `to` (mmove).
    MtoolsRun move(std::string const& from, std::string const& to) const;
    MtoolsRun remove_file(std::string const& path) const;
    MtoolsRun make_folder(std::string const& path) const;
    MtoolsRun remove_folder(std::string const& path) const;

private:
    MtoolsImage m_image;
};

}
