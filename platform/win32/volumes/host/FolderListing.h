// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names of a host folder with their kinds, read once for the
// file controls.
//
// The folder's own listing (readdir's d_type) tells most entries' kind, so
// only a link, or an entry on a file system that does not say, is looked
// at. The directory list and the file list show one folder one after the
// other, the folders and the files of one listing: the names read are
// therefore kept for one more listing of the same folder, handed out only
// while the folder is provably the one read (FolderIdentity.h), and then
// let go, so that a large folder's names are not held for longer than the
// two lists take them. A folder that is not provably unchanged is simply
// read again, so a change to it shows at once.
#pragma once

#include "platform/win32/volumes/Volume.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <dirent.h>

namespace win32 {

// The names of every entry of `folder` but "." and "..": a folder is one
// that is a folder or a link to one, a hidden entry one whose name starts
// with '.'. An entry gone while the folder was read is left out. Gives 0
// or the errno of the call that failed.
int list_host_folder_names(std::string const& folder, std::shared_ptr<FolderNames const>& names);

// Reads `folder` once, calling `visit` with the open folder's descriptor
// (for looks relative to it) and each entry but "." and "..". `visit`
// gives 0 to go on or an errno to stop the listing with it. A listing that
// stops short fails: what it lacks would read as not there. Gives 0 or the
// errno of the call that failed.
int read_host_folder(std::string const& folder, std::function<int(int dir_fd, dirent const& entry)> const& visit);

// How many folders have been read for their names since the start. For tests.
std::size_t host_folder_name_reads();

// Lets go of the names kept. For tests.
void forget_host_folder_names();

}
