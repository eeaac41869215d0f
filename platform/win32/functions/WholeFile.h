// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - writing a file through the Windows file functions so that it
// is either whole or as it was.
//
// Writing a logo in place would leave a truncated logo behind when the disk
// fills part way, so the bytes go to a new file of the program's temporary
// pattern (platform/win32/rules/TemporaryNames.h) in the target's folder,
// flushed to the disk, and only a file written in full takes the target's
// name, in one MoveFileExA. On any failure the temporary file is removed
// and the target keeps its old contents, or stays absent.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace win32 {

class FileView;

// Where a whole-file write stopped.
enum class WholeFileFailure {
    None,
    // The target cannot be made: its folder is missing or refuses a new
    // file, no temporary name is free (ERROR_ALREADY_EXISTS), the rename
    // fails, or, when replacing, the target is read-only or a folder
    // (ERROR_ACCESS_DENIED), which writing in place would never replace.
    Create,
    // Writing, flushing or closing the temporary file stopped short, as on
    // a full disk.
    Write,
    // The bytes to write were not all there: a viewed file was cut short.
    Read,
};

// Writes `parts`, one after the other, as the file `file_name`, which may
// be full, drive-relative or relative ("c:\windows\logow.sys", "c:logo.sys",
// "logo.sys"). `move_flags` are those of the final MoveFileExA:
// MOVEFILE_REPLACE_EXISTING to replace an old file, MOVEFILE_WRITE_THROUGH
// to have the rename itself on the disk when this returns. A file replaced
// keeps its name's case on a drive that keeps the case a short name was
// made with (FAT). Gives TRUE, or FALSE with the last error of the step
// that failed and that step in `failed`.
BOOL write_whole_file(std::string const& file_name, std::initializer_list<std::span<std::uint8_t const>> parts,
    DWORD move_flags, WholeFileFailure* failed = nullptr);

// The same with `head` followed by the bytes of a view of a file from
// `body_offset` on (FileView::write_to); a view whose file was cut short
// before they were all written stops at Read, the target as it was.
BOOL write_whole_file(std::string const& file_name, std::span<std::uint8_t const> head, FileView const& body,
    std::size_t body_offset, DWORD move_flags, WholeFileFailure* failed = nullptr);

}
