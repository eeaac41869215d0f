// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - whether a host folder is provably the one read before, so that
// what was learnt from reading it (its index of names, its listing) may be
// used again without reading it.
//
// A folder is the one read while it has the same device and inode, and the
// same modification and change times (to the nanosecond), size and link
// count. Adding, removing or renaming a name changes the folder's times,
// but a file system stamps them from a clock that moves in steps (a timer
// tick, or whole seconds on older file systems), so a change made in the
// same step as the reading could leave them as they were. What was read is
// therefore kept only when the folder's times are older than the reading by
// more than such a step, and never on network file systems, whose times
// come from another machine's clock.
#pragma once

#include <ctime>
#include <string>
#include <sys/stat.h>

namespace win32 {

// The moment a reading starts, taken before the folder's information.
struct timespec reading_starts();

// Whether `now` (stat() of the folder now) is the folder whose information
// was `read`.
bool still_the_folder_read(struct stat const& read, struct stat const& now);

// Whether what was read of `folder`, whose information `info` was taken
// after `read_at`, may be kept: its times are settled and its file system
// stamps them itself.
bool may_keep_reading(std::string const& folder, struct stat const& info, struct timespec const& read_at);

}
