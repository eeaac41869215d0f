// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - removing what a killed run left behind.
//
// Every file the program writes in place of another is first written under
// a temporary name (platform/win32/rules/TemporaryNames.h), and the backup is
// filled in a temporary folder; a run killed part way leaves those behind.
// The next start removes them: only names of that pattern, and only in the
// folders the program writes.
#pragma once

namespace store {

// Removes temporary files beside the three system logos, in the staging
// folder, in the current directory (the home folder) and in its backup
// folder, and temporary folders with their files in the home folder.
// Unchecked: what cannot be removed stays, and nothing is reported.
void remove_left_overs();

}
