// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names a folder listing gives the file controls.
//
// Both read the folder through the file layer's listing of names
// (functions/NameListing.h), which looks at no entry whose kind the
// folder's own listing tells: the directory list and the file list, shown
// together, read their folder once between them.
#pragma once

#include "platform/win32/functions/NameListing.h"

#include <string>

namespace vcl {

// The folders in `directory` that a user is shown: neither hidden nor "."
// and "..". Code-page names in the order of NameOrder.h.
win32::NameListing read_subfolders(std::string const& directory);

// The files in `directory` matching `mask` ("*.bmp", compared without regard
// to case by the file layer) that a user is shown: no folders, no hidden or
// system files. Code-page names in the order of NameOrder.h.
win32::NameListing read_files(std::string const& directory, std::string const& mask);

}
