// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the start-up screen that Windows 95 and 98 keep inside
// "c:\io.sys" (sometimes found as "c:\winboot.sys") and show when there is
// no "c:\logo.sys".
//
// The screen is a whole bitmap file of the logo kind, stored compressed as
// a chain of blocks laid end to end somewhere in the file, with no header
// or pointer leading to it. Each block is a word whose bit 15 is set and
// whose low 15 bits count the bytes from its 5th byte to its end, a word
// with the bytes it decodes to (8192 for all but the last), the four bytes
// "DS\0\0" and a bit stream of literals, copies from up to 4414 bytes back
// in the same block and a sector mark after every 512 bytes decoded.
//
// The chain is found by its blocks: every place where "DS\0\0" stands is
// tried, in file order; a place counts only when its first block decodes to
// the start of a 320 x 400 bitmap of 8 bits a pixel, uncompressed, and its
// chain then decodes, without any damage, to exactly the file length that
// bitmap's header gives, a bitmap the decoder can draw. Chance matches of
// the mark, the later blocks of the chain and other compressed data are
// passed over that way. Anything else is no screen: a damaged stream never
// gives part of a picture. The reader only reads; nothing here writes an
// IO.SYS, whose boot code may check what it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace logo {

// The longest file taken for an IO.SYS: the system files that hold a
// screen are about a quarter of this. A longer file is not read.
inline constexpr std::uint64_t max_io_sys_size = std::uint64_t { 4 } * 1024 * 1024;

// The screen's bitmap file, byte for byte as stored, or nothing when the
// bytes hold none (or are longer than max_io_sys_size).
std::optional<std::vector<std::uint8_t>> find_built_in_screen(std::span<std::uint8_t const> io_sys);

// The same for a file, read through the Windows file functions (a name on
// the drive map). Raises EFOpenError when the file cannot be opened and
// EReadError when it cannot be read; a file longer than max_io_sys_size is
// not read and gives nothing.
std::optional<std::vector<std::uint8_t>> read_built_in_screen(std::string const& file_name);

}
