// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the few file-system steps the logo store takes.
//
// Every step gives one kind of value: a Result, holding what the step gives
// or the failure the file layer made for it (win32::Failure: the Win32 code
// with the volume's sentence). A failure is never an answer: a lookup that
// fails is neither "missing" nor "there", a listing that fails is no empty
// folder. The caller says what a failure means where it meets one:
// `.checked()` raises it as the run-time library's EInOutError, the report
// showing the sentence beneath the message; `.ignored()` drops it, for the
// steps the program leaves unchecked (copying, deleting and renaming files
// of its own, removing its folders, setting the current directory back).
// A Result that is neither looked at, checked nor ignored is a compiler
// warning.
#pragma once

#include "platform/win32/Failure.h"
#include "platform/win32/Types.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace store {

// Raises `failure` as EInOutError, its code choosing the message and its
// sentence the detail beneath.
[[noreturn]] void raise(win32::Failure const& failure);

// The failure the file layer gave for the call that has just failed
// (win32::last_failure()); never one without a code, so that it cannot be
// read as success.
win32::Failure failure_of_last_call();

// What a step that gives nothing gives when it succeeds.
struct Done {};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(win32::Failure failure)
        : m_value(std::move(failure))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    // Only when !ok().
    win32::Failure const& failure() const { return std::get<win32::Failure>(m_value); }
    // The value; raises the failure as EInOutError.
    T const& checked() const&
    {
        if (!ok())
            raise(failure());
        return std::get<T>(m_value);
    }
    T checked() &&
    {
        if (!ok())
            raise(failure());
        return std::get<T>(std::move(m_value));
    }
    // The step is unchecked here: what it gave, failure included, is dropped.
    void ignored() const {}

private:
    std::variant<T, win32::Failure> m_value;
};

using Outcome = Result<Done>;

// Whether `name` is a directory: true when its attributes include the
// directory bit, false for a file of that name or for no entry at all (the
// name, or a folder on its way, not found, an unmapped drive included); a
// failure when it cannot be looked at.
Result<bool> is_directory(std::string const& name);

// Whether anything of that name is there: false when the name, or a folder
// on its way, is not found (an unmapped drive included); a failure when it
// cannot be looked at for another reason.
Result<bool> is_there(std::string const& name);

// The process's current directory as the system spells it.
Result<std::string> current_directory();

// Copies a file over any file of the target's name.
Outcome copy_file(std::string const& from, std::string const& to);

// Renames a file or folder, on the disk when this succeeds; does not
// replace an existing name.
Outcome rename_file(std::string const& from, std::string const& to);

// Renames over an existing file in one step, so that the target is always
// either the old file or the new one.
Outcome replace_file(std::string const& from, std::string const& to);

// Writes `text` as a new file, or over an old one, flushed to the disk.
Outcome write_file(std::string const& name, std::string const& text);

// Writes `text` as the new file `name` in `folder`: under a temporary name
// first, flushed, then renamed, so that the file is either whole or not
// there. A name already taken is a failure.
Outcome write_new_file(std::string const& folder, std::string const& name, std::string const& text);

// The whole of a small file, or nothing when it is not there (the name, or
// a folder on its way, not found); a failure when it is there and cannot be
// read, or cannot be looked at.
Result<std::optional<std::string>> read_file_if_there(std::string const& name);

Outcome delete_file(std::string const& name);
// Deletes a file even when it is read-only.
Outcome delete_file_even_read_only(std::string const& name);
// Succeeds only on an empty directory.
Outcome remove_directory(std::string const& name);
Outcome set_current_directory(std::string const& name);

// How many names a search for a free one tries before it gives up, so that
// a folder whose lookups keep saying "taken" cannot hold a step for ever.
inline constexpr int TriesForAFreeName = 64;

// Makes a new, empty folder of the program's temporary pattern inside
// `folder` ("" for the current directory) and gives its name, with `folder`
// in front. A failure when it cannot, or when TriesForAFreeName names were
// all taken.
Result<std::string> make_temporary_folder(std::string const& folder);

// Removes a folder with the files in it, read-only ones included; folders
// inside are left, and so is the folder then. The failure is the first one
// met; the files after it are still tried.
Outcome remove_folder_and_files(std::string const& name);

struct FolderEntry {
    std::string name;
    bool is_folder = false;
};

// The entries of a folder whose names match `pattern` ("*" for all, or
// with '*' and '?', without regard to case), "." and ".." left out; empty
// only when nothing matches. A failure when the folder cannot be listed or
// is not there, or the listing stops short.
Result<std::vector<FolderEntry>> folder_entries(std::string const& folder, std::string const& pattern = "*");

}
