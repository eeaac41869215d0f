// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the few file-system steps the logo store takes, each either
// checked (raising EInOutError with the system's error code), unchecked (its
// result ignored, as most of the store's steps are), or giving its error
// code for the caller to judge.
#pragma once

#include "platform/win32/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace store {

// True only when the attributes can be read and include the directory bit;
// a file of that name, or no entry at all, gives false.
bool directory_exists(std::string const& name);

// True when nothing of that name is there: the name, or a folder on its way,
// is not found (an unmapped drive included). A name that cannot be looked
// at for another reason counts as there, so that using it reports why.
bool file_missing(std::string const& name);

// The process's current directory as the system spells it.
std::string current_directory();

// Copies a file over any file of the target's name; raises EInOutError when
// it cannot.
void copy_file_checked(std::string const& from, std::string const& to);

// Renames a file or folder, on the disk when this returns; does not replace
// an existing name. Raises EInOutError when it cannot.
void rename_checked(std::string const& from, std::string const& to);

// Writes `text` as a new file, or over an old one, flushed to the disk;
// raises EInOutError when it cannot.
void write_file_checked(std::string const& name, std::string const& text);

// Writes `text` as the new file `name` in `folder`: under a temporary name
// first, flushed, then renamed, so that the file is either whole or not
// there. Raises EInOutError when it cannot, the name taken included.
void write_new_file_checked(std::string const& folder, std::string const& name, std::string const& text);

// The whole of a small file, or nothing when the file is missing; raises
// EInOutError when it is there and cannot be read.
std::optional<std::string> read_file_if_there(std::string const& name);

// Steps that give ERROR_SUCCESS or the system's error code.
DWORD copy_file_result(std::string const& from, std::string const& to);
DWORD delete_file_result(std::string const& name);

// Unchecked steps: a failure is not reported.
// Deletes a file even when it is read-only.
void delete_file_even_read_only(std::string const& name);
// Renames over an existing file in one step, so that the target is always
// either the old file or the new one.
void replace_file(std::string const& from, std::string const& to);
void remove_directory(std::string const& name);
// Gives whether the directory was entered, for the one caller that must
// not go on elsewhere.
bool set_current_directory(std::string const& name);

// Makes a new, empty folder of the program's temporary pattern inside
// `folder` ("" for the current directory) and gives its name, with `folder`
// in front; raises EInOutError when it cannot.
std::string make_temporary_folder(std::string const& folder);

// Removes a folder with the files in it, read-only ones included; folders
// inside are left, and so is the folder then. Unchecked.
void remove_folder_and_files(std::string const& name);

struct FolderEntry {
    std::string name;
    bool is_folder = false;
};

// The entries of a folder whose names match `pattern` ("*" for all, or
// with '*' and '?', without regard to case), "." and ".." left out; empty
// when it cannot be listed.
std::vector<FolderEntry> folder_entries(std::string const& folder, std::string const& pattern = "*");

}
