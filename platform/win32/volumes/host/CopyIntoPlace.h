// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - copying a file so that its target is never left half written.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace win32 {

// The step of a copy or write into place that failed.
enum class PlaceStep {
    None,
    Create, // the temporary file beside the target (or, for a copy, opening the source)
    Keep,   // giving it the owner and permissions of the file it replaces
    Write,  // filling it
    Flush,  // waiting for the disk, or the close
    Rename, // putting it in the target's place
};

// Copies the host file `source` to `target`: the bytes go to a temporary
// file in the target's folder (TemporaryNames.h), which is flushed to the
// disk and then renamed over the target; of all the program's writes of
// host files, the one that does so. The copy gets the source's
// permission bits, so a read-only source gives a read-only copy. On any
// failure the temporary file is removed and the target stays as it was.
// Gives 0 or the errno of the call that failed.
int copy_into_place(std::string const& source, mode_t source_mode, std::string const& target);

// The same for bytes held in memory: `bytes` become the host file `target`
// through a temporary file in its folder, with the permission bits `mode`
// as the umask allows them. A failure's step is put in `failed`.
int write_into_place(std::string_view bytes, mode_t mode, std::string const& target, PlaceStep* failed = nullptr);

// The same, keeping what the file replaced had: its permission bits, and
// its owner and group where the system lets the user give them (a user may
// give a file only to a group of their own; root may give it to anyone). A
// new file gets 0666 as the umask allows it.
int replace_into_place(std::string_view bytes, std::string const& target, PlaceStep* failed = nullptr);

// The file a replacement of `path` is written to: `path` itself, or, when
// it is a symbolic link to a regular file, the file the link leads to, so
// that replacing a file through a link keeps the link.
std::string file_behind_link(std::string const& path);

// The whole of a host file into `bytes`; 0 or the errno of the call that
// failed.
int read_whole_file(std::string const& path, std::string& bytes);

}
