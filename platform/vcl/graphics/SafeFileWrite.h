// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - writing a file so that it is either whole or as it was.
//
// A saved picture usually replaces a system logo. Writing it in place would
// leave a truncated logo behind when the disk fills part way, so the bytes
// go to a temporary file in the target's folder, and only a temporary file
// written in full is renamed over the target. On any failure the temporary
// file is removed and the target keeps its old contents.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vcl {

// Writes `head` followed by `body` as the file `file_name`. The temporary
// file has the program's pattern of temporary names
// (platform/win32/rules/TemporaryNames.h). Raises EFCreateError with `file_name` as
// passed when the target cannot be created or written: it is read-only or a
// folder, its folder is missing or refuses a new file, or the rename fails.
// Raises EWriteError when writing stops short, as on a full disk.
void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head,
    std::span<std::uint8_t const> body);

}
