// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - removing what a killed run left behind.
//
// Every file the program writes in place of another is first written under
// a temporary name (platform/win32/TemporaryNames.h), and the backup is
// filled in a temporary folder; a run killed part way leaves those behind.
// The next start removes them: only names of that pattern, and only in the
// folders the program writes.
#pragma once

#include <string>

namespace store {

// Removes temporary files beside the three system logos, in the staging
// folder, in the current directory (the home folder) and in its backup
// folders, and temporary folders with their files in the home folder.
// Unchecked: what cannot be removed stays, and nothing is reported.
void remove_left_overs();

// An earlier version of the program copied the logos into the staging
// folder "c:\temp" and made that folder when it was missing; a run that
// did not end by Exit left them there. The folder is removed, with the
// copies, only when it holds nothing but them: one to three files of the
// copies' names, each equal byte for byte to its logo now or to the copy of
// its logo in the backup folder `backup_folder`. Anything else in it is the
// user's, and then nothing there is touched. Unchecked.
void remove_old_staging_folder(std::string const& backup_folder);

}
