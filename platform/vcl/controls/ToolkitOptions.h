// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - FLTK's own options, kept in memory.
//
// The first time FLTK is asked for one of its options (visible focus,
// tooltips, ...) it reads them from its preference files,
// ~/.fltk/fltk.org/fltk.prefs and /etc/fltk/fltk.org/fltk.prefs, and writes
// each file back, making it and its folders, when it lacks their group. The
// program keeps no settings and writes nothing behind the user's back, so
// its options are FLTK's defaults, set before FLTK reads anything.
#pragma once

namespace vcl {

// Sets FLTK's options to their defaults and marks them read, so that FLTK
// never opens its preference files. Call before any window is created;
// later calls do nothing.
void KeepToolkitOptionsInMemory();

}
