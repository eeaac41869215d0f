// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names a folder listing gives the file controls.
#pragma once

#include <string>
#include <vector>

namespace vcl {

// The folders in `directory` that a user is shown: neither hidden nor "."
// and "..". Code-page names in the order of NameOrder.h.
std::vector<std::string> read_subfolders(std::string const& directory);

// The files in `directory` matching `mask` ("*.bmp", compared without regard
// to case by the file layer) that a user is shown: no folders, no hidden or
// system files. Code-page names in the order of NameOrder.h.
std::vector<std::string> read_files(std::string const& directory, std::string const& mask);

}
