// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the file controls add to the Windows 95 look.
#include "platform/vcl/filectrl/ControlLook.h"

#include "platform/vcl/controls/Look.h"

#include <FL/fl_draw.H>

namespace vcl {

// Paints straight onto the current FLTK surface and keeps no state between calls; the button's
// face is filled first, because its edges are drawn over it.
void draw_small_button(int x, int y, int w, int h, bool pressed)
{
    fl_color(colors::BtnFace);
    fl_rectf(x, y, w, h);
    if (pressed) {
        draw_edge(x, y, w, h, Edge::Pressed);
        return;
    }
    draw_frame(x, y, w, h, colors::BtnFace, colors::DarkShadow);
    draw_frame(x + 1, y + 1, w - 2, h - 2, colors::BtnHighlight, colors::BtnShadow);
}

void draw_focus_rect(int x, int y, int w, int h, Fl_Color behind)
{
    Fl_Color const pale_yellow = 0xFFFF7F00;
    fl_color(behind == colors::Highlight ? pale_yellow : FL_BLACK);
    // Opposite edges start from the same offset, so a width of 5 puts dots at 0, 2 and 4 on both
    // the top and the bottom row.
    for (int i = x; i < x + w; i += 2) {
        fl_point(i, y);
        fl_point(i, y + h - 1);
    }
    for (int j = y; j < y + h; j += 2) {
        fl_point(x, j);
        fl_point(x + w - 1, j);
    }
}

}
