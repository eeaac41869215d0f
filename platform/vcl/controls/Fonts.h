// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the fonts of the program's windows.
//
// Windows sizes a font by its height in pixels: negative for the height of
// the characters themselves (-11 is the 8-point "MS Sans Serif" of a
// 96-dpi screen). MsSansSerif() turns such a height into the FLTK face and
// size that draw it. The bitmap "MS Sans Serif" that Wine ships is used
// when it is installed, since it draws with exactly the widths the windows
// were laid out for; a close outline font stands in for it otherwise.
#pragma once

#include <FL/Enumerations.H>

namespace vcl {

struct FontSpec {
    Fl_Font face;
    int size;
};

// The font for a Windows height (-11, -13, -16, -19, ...); bold as asked.
FontSpec MsSansSerif(int height, bool bold = false);

// Makes the bitmap "MS Sans Serif" known to fontconfig for this process and
// binds the faces MsSansSerif() hands out. Call once at start, before any
// window is shown; later calls do nothing.
void InstallApplicationFonts();

}
