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

// The first line of what a program wrote to its standard error, for a
// sentence to the user.
std::string first_error_line(MtoolsRun const& run);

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
