// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the program's private folder for the views of disk images,
// and what a run that was killed left there.
//
// The folder is $XDG_RUNTIME_DIR/quorvane, or quorvane-UID in the
// temporary folder when there is no runtime folder; it is the user's own
// with mode 0700, and one that is not is never used. Each run holds a lock
// on a file of its own there ("run-PID.lock") for as long as it lives,
// removed when it ends, and names its views after itself ("PID-N.disk";
// runs before this one also left the daemon's process in "PID-N.pid").
// A daemon ends with the run that started it, however the run ends; what
// a killed run leaves is its files, and a mount whose daemon the kernel
// ended before it could take it away. The first time a run uses the folder it looks for the
// files of runs that hold no lock any more (killed ones): it stops each
// daemon they left, so that it closes the image as QEMU does, takes away a
// mount whose daemon is gone with "fusermount3 -u -z", and removes the
// files.
#pragma once

#include <string>

namespace win32 {

// The folder, made and swept on the first call; empty when it cannot be
// had, with why in `why`.
std::string const& runtime_folder(std::string& why);

// Looks through the folder for what runs that are gone left, now.
void sweep_runtime_folder(std::string const& folder);

// The end of the run's use of the folder: its lock file is removed.
void leave_runtime_folder();

}
