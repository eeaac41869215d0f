// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - files named on the command line: host paths, or Windows
// paths on the drive map.
//
// A name that starts with a drive letter and a colon ("c:\io.sys",
// "C:IO.SYS") is a Windows path on the user's drive map, the one Quorvane
// uses, and is read and written through the program's Windows file
// functions, so that a drive that is a disk image is used in place. Any
// other name is a host path; a host file whose name starts that way is
// named "./c:name".
#pragma once

#include "quorvane-logo/FileBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace companion {

bool is_windows_path(std::string const& name);

// The whole file. Throws FileError, naming it, when it cannot be read or
// is longer than `max_size`, which is found before it is read.
std::vector<std::uint8_t> read_named_file(std::string const& name, std::uintmax_t max_size = max_file_size);

// The first `most` bytes of the file, or all of it when it is shorter;
// `size` is set to the whole file's length. Throws FileError as
// read_named_file does.
std::vector<std::uint8_t> read_named_file_start(std::string const& name, std::size_t most, std::uint64_t& size);

// Refuses, before any work, a file that write_named_file could not write:
// on the drive map a drive that is not on it, on the host what
// file_to_write refuses (LogoWriter.h). Throws an exception naming it.
void check_named_target(std::string const& name);

// Writes the file whole, or leaves what was there. Throws an exception
// naming it when it cannot.
void write_named_file(std::string const& name, std::vector<std::uint8_t> const& bytes);

}
