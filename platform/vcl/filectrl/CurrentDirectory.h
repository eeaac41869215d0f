// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the process's current directory, as the file controls move it.
//
// The directory list and the file list keep no directory of their own
// apart from the process's: every move goes through SetCurrentDirectoryA
// and the control then takes the name GetCurrentDirectoryA gives back, so
// that the drive's spelling, case and per-drive current directory are the
// file layer's.
#pragma once

#include <string>

namespace vcl {

// The current directory in the code page ("c:\", "c:\pictures").
std::string current_directory();

// Makes `path` (a directory, or "x:" for a drive's current directory) the
// current directory and returns its name as read back. Raises
// rtl::EInOutError with the system's code when it cannot be entered; the
// current directory then stays as it was.
std::string enter_directory(std::string const& path);

// `directory` joined with `name`, with one "\" between them: a drive's
// root already ends with one.
std::string path_in(std::string const& directory, std::string const& name);

}
