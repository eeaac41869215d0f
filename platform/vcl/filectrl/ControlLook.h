// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the file controls add to the Windows 95 look of the class
// library (platform/vcl/controls/Look.h): the edge widths they lay out by,
// the small raised button of a scroll bar or combo box, and the dotted
// focus rectangle of a list line.
#pragma once

#include <FL/Enumerations.H>

namespace vcl {

// The width of the sunken edge round a list or combo box.
inline constexpr int edge_width = 2;
// The width of a vertical scroll bar and of a combo box's button.
inline constexpr int scroll_bar_width = 16;

// The face and edge of a scroll bar's or combo box's button: unlike a push
// button's, its outer edge is light grey above and white inside it. Pressed,
// a flat shadow instead.
void draw_small_button(int x, int y, int w, int h, bool pressed);

// The dotted focus rectangle, every other pixel, in the colour Windows'
// exclusive-or gives over `behind` (black over white, pale yellow over the
// highlight).
void draw_focus_rect(int x, int y, int w, int h, Fl_Color behind);

}
