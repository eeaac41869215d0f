// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - removing what a killed run left behind.
//
// Every file the program writes in place of another is first written under
// a temporary name (platform/win32/rules/TemporaryNames.h), and the backup is
// filled in a temporary folder; a run killed part way leaves those behind.
// The next start removes them: only names of that pattern, and only in the
// folders the program writes.
//
// Only a start after such a run needs to look: a run that ends by Exit with
// nothing left behind leaves the marker "logoexit.dat" in its home folder,
// and the next start takes it away before it writes anything, so that a
// start that finds none (after a run that was killed or met an error, and
// the first run) sweeps, and the others do not read the folders, a home
// folder of many files included.
#pragma once

#include <string>

namespace store {

inline constexpr char const* ExitMarkerName = "logoexit.dat";

// Removes temporary files beside the three system logos, in the staging
// folder, in the current directory (the home folder) and in its backup
// folders, and temporary folders with their files in the home folder.
// Unchecked: what cannot be removed stays, and nothing is reported.
void remove_left_overs();

// At the start, in the home folder (the current directory): takes the exit
// marker away, and removes the left-overs when there was none to take.
void remove_left_overs_unless_ended_cleanly();

// At the close-down of a run that left nothing behind: the exit marker in
// `home_folder`. Unchecked: without it the next start sweeps.
void mark_ended_cleanly(std::string const& home_folder);

// An earlier version of the program copied the logos into the staging
// folder "c:\temp" and made that folder when it was missing; a run that
// did not end by Exit left them there. The folder is removed, with the
// copies, only when it holds nothing but them: one to three files of the
// copies' names, each equal byte for byte to its logo now or to the copy of
// its logo in the backup folder `backup_folder`. Anything else in it is the
// user's, and then nothing there is touched. Unchecked.
void remove_old_staging_folder(std::string const& backup_folder);

}
