// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - FLTK's own options, kept in memory.
#include "platform/vcl/controls/ToolkitOptions.h"

#include <FL/Fl.H>

// FLTK 1.3 keeps its options, and whether it has read them, in two private
// members of Fl with no way to set them unread; they are reached here by
// their names in the library (the Itanium C++ names, as every Linux compiler
// spells them).
extern unsigned char fltk_options[Fl::OPTION_LAST] __asm__("_ZN2Fl8options_E");
extern unsigned char fltk_options_read __asm__("_ZN2Fl13options_read_E");

namespace vcl {

void KeepToolkitOptionsInMemory()
{
    if (fltk_options_read)
        return;
    // FLTK's own defaults, as it sets them when no file says otherwise.
    fltk_options[Fl::OPTION_ARROW_FOCUS] = 0;
    fltk_options[Fl::OPTION_VISIBLE_FOCUS] = 1;
    fltk_options[Fl::OPTION_DND_TEXT] = 1;
    fltk_options[Fl::OPTION_SHOW_TOOLTIPS] = 1;
    fltk_options[Fl::OPTION_FNFC_USES_GTK] = 1;
    fltk_options_read = 1;
}

}
