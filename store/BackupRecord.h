// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what a backup records of its copies, and of what the program
// last wrote to each logo.
//
// When a backup is made, "copies.dat" records each copy's size and SHA-256
// (one line each: "logo.sys 1078 9f86d0..."); a restore checks every copy
// against it before it writes anything, so that a copy cut short or changed
// since (a full disk, a sync tool, a user's mistake) is never put over a
// logo. A backup of an earlier version has no such record: each copy is
// then checked as far as it can be, a readable bitmap of the size its
// header gives, and the record written.
//
// "written.dat" records the SHA-256 of what the program last wrote to each
// logo ("logow.sys 9f86d0..."), so that a logo that is neither its backup's
// copy nor that can be told for one changed outside the program
// (KeptLogos.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace store {

inline constexpr char const* CopyRecordName = "copies.dat";
inline constexpr char const* WrittenRecordName = "written.dat";

// The SHA-256 of `bytes`, in lower-case hexadecimal.
std::string sha256_hex(std::string const& bytes);

// The record of the copies in the backup folder `folder` (the backup names
// not listed in `absent`), as its text. Raises EInOutError when a copy
// cannot be read.
std::string copy_record_of(std::string const& folder, std::vector<std::string> const& absent);

// Checks every copy of the backup folder `folder` but those in `absent`
// against its record of copies, or, when it has none, that each is a
// readable bitmap of the size its header gives, and then writes the
// record. Raises rtl::Exception naming every copy that differs or is not
// whole, and EInOutError when a copy or the record cannot be read or the
// record cannot be written.
void check_backup_copies(std::string const& folder, std::vector<std::string> const& absent);

// The SHA-256 of what the program last wrote to the logo of `backup_name`,
// as the backup folder `folder` records it; nothing when it records none.
// Raises EInOutError when the record cannot be read.
std::optional<std::string> last_written(std::string const& folder, std::string const& backup_name);

// Records `bytes` as what the program last wrote to the logo of
// `backup_name`, the record replaced whole. Raises EInOutError.
void record_written(std::string const& folder, std::string const& backup_name, std::string const& bytes);

}
