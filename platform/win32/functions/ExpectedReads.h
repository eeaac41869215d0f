// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - telling the layer which files are about to be read.
//
// A program that knows the files it will read next (the start-up reads the
// three logos) says so first, so that a drive whose every question costs a
// program of its own (a disk image) asks for them all at once. No Windows
// function does this; it changes no answer, only how soon one comes.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// A hint that the files `names` (code page, as CreateFileA takes them) are
// about to be opened and read whole. It fails nothing and sets no last
// error: a name it cannot use is passed over, and every question is then
// answered as it would be without the hint.
void expect_whole_reads(std::vector<std::string> const& names);

}
