// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the look of Windows 95 that every window and control shares:
// the system colours and the bevelled edges of buttons and fields.
#pragma once

#include <FL/Enumerations.H>

namespace vcl {

// The system colours of the standard Windows 95 scheme.
namespace colors {
inline constexpr Fl_Color BtnFace = 0xC0C0C000;    // grey of windows and buttons
inline constexpr Fl_Color BtnHighlight = 0xFFFFFF00;
inline constexpr Fl_Color BtnShadow = 0x80808000;
inline constexpr Fl_Color DarkShadow = FL_BLACK;   // the outer shadow of raised edges
inline constexpr Fl_Color WindowText = FL_BLACK;
inline constexpr Fl_Color Window = 0xFFFFFF00;     // background of lists and fields
inline constexpr Fl_Color Highlight = 0x00008000;  // navy behind a selection
inline constexpr Fl_Color HighlightText = 0xFFFFFF00;
inline constexpr Fl_Color Blue = 0x0000FF00;
}

enum class Edge {
    Raised,  // a button at rest
    Pressed, // a button held down: a flat shadow line
    Sunken,  // a list or an entry field
};

// A one-pixel frame along the inside of the box: the first colour along
// the top and left, the second along the bottom and right.
void draw_frame(int x, int y, int w, int h, Fl_Color top_left, Fl_Color bottom_right);

// Draws a two-pixel edge along the inside of the box.
void draw_edge(int x, int y, int w, int h, Edge edge);

// Sets FLTK's colours, box types and scroll bar width to the look above,
// so that every widget of the program, FLTK's own included, draws as on
// Windows 95. Called once by the application at start.
void InstallWindowsLook();

}
