// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - writing a file so that it is either whole or as it was.
//
// A saved picture usually replaces a system logo, so it is written as the
// file layer writes a whole file (platform/win32/functions/WholeFile.h):
// beside the target under a temporary name, and renamed over the target
// only when written in full. On any failure the target keeps its old
// contents.
#pragma once

#include "platform/vcl/graphics/HeldBytes.h"

#include <cstdint>
#include <span>
#include <string>

namespace vcl {

// Writes `head` followed by `body` as the file `file_name`. Raises
// EFCreateError with `file_name` as passed when the target cannot be
// created or written: it is read-only or a folder, its folder is missing or
// refuses a new file, or the rename fails. Raises EWriteError when writing
// stops short, as on a full disk.
void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head,
    std::span<std::uint8_t const> body);
// The same for a picture's bytes; raises EReadError, leaving the target as
// it was, when they are seen in place in a file that was cut short before
// they were all written.
void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head, HeldBytes const& body);

}
