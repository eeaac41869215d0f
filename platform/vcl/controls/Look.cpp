// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the look of Windows 95.
#include "platform/vcl/controls/Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace vcl {

// Paints the bevels of the look and hands them to FLTK. One-pixel frames are the base: draw_edge
// nests two of them for raised and sunken edges, and the box functions add a filled inside.
// InstallWindowsLook registers those functions as box types, after which a widget using such a box
// type is drawn through them.
void draw_frame(int x, int y, int w, int h, Fl_Color top_left, Fl_Color bottom_right)
{
    if (w <= 0 || h <= 0)
        return;
    fl_color(top_left);
    // The top and left lines stop a pixel short, leaving the top right and bottom left corners to
    // the second colour. With x 0 and w 10 the top runs from 0 to 8, the bottom from 0 to 9.
    fl_xyline(x, y, x + w - 2);
    fl_yxline(x, y, y + h - 2);
    fl_color(bottom_right);
    fl_xyline(x, y + h - 1, x + w - 1);
    fl_yxline(x + w - 1, y, y + h - 1);
}

namespace {

// The colour is unused but belongs to the signature FLTK calls; a frame leaves its inside
// unpainted.
void raised_frame(int x, int y, int w, int h, Fl_Color)
{
    draw_edge(x, y, w, h, Edge::Raised);
}
void raised_box(int x, int y, int w, int h, Fl_Color color)
{
    fl_color(color);
    fl_rectf(x + 2, y + 2, w - 4, h - 4);
    draw_edge(x, y, w, h, Edge::Raised);
}
void sunken_frame(int x, int y, int w, int h, Fl_Color)
{
    draw_edge(x, y, w, h, Edge::Sunken);
}
void sunken_box(int x, int y, int w, int h, Fl_Color color)
{
    fl_color(color);
    fl_rectf(x + 2, y + 2, w - 4, h - 4);
    draw_edge(x, y, w, h, Edge::Sunken);
}
void thin_raised_box(int x, int y, int w, int h, Fl_Color color)
{
    fl_color(color);
    fl_rectf(x + 1, y + 1, w - 2, h - 2);
    draw_frame(x, y, w, h, colors::BtnHighlight, colors::BtnShadow);
}
void thin_sunken_box(int x, int y, int w, int h, Fl_Color color)
{
    fl_color(color);
    fl_rectf(x + 1, y + 1, w - 2, h - 2);
    draw_frame(x, y, w, h, colors::BtnShadow, colors::BtnHighlight);
}

}

void draw_edge(int x, int y, int w, int h, Edge edge)
{
    switch (edge) {
    case Edge::Raised:
        draw_frame(x, y, w, h, colors::BtnHighlight, colors::DarkShadow);
        // In a box two pixels wide or less the inner frame has no width left, and draw_frame skips
        // it.
        draw_frame(x + 1, y + 1, w - 2, h - 2, colors::BtnFace, colors::BtnShadow);
        break;
    case Edge::Pressed:
        fl_color(colors::BtnShadow);
        fl_rect(x, y, w, h);
        break;
    case Edge::Sunken:
        draw_frame(x, y, w, h, colors::BtnShadow, colors::BtnHighlight);
        draw_frame(x + 1, y + 1, w - 2, h - 2, colors::DarkShadow, colors::BtnFace);
        break;
    }
}

void InstallWindowsLook()
{
    // The plain scheme first: choosing a scheme resets the box types.
    Fl::scheme("none");
    Fl::background(0xC0, 0xC0, 0xC0);
    Fl::background2(0xFF, 0xFF, 0xFF);
    Fl::foreground(0x00, 0x00, 0x00);
    Fl::set_color(FL_SELECTION_COLOR, 0x00, 0x00, 0x80);
    Fl::set_color(FL_INACTIVE_COLOR, 0x80, 0x80, 0x80);
    // The four numbers are the inset from the left and top, then the total taken from width and
    // height. They must match the edge's thickness, or contents would overlap the bevel.
    Fl::set_boxtype(FL_UP_BOX, raised_box, 2, 2, 4, 4);
    Fl::set_boxtype(FL_UP_FRAME, raised_frame, 2, 2, 4, 4);
    Fl::set_boxtype(FL_DOWN_BOX, sunken_box, 2, 2, 4, 4);
    Fl::set_boxtype(FL_DOWN_FRAME, sunken_frame, 2, 2, 4, 4);
    Fl::set_boxtype(FL_THIN_UP_BOX, thin_raised_box, 1, 1, 2, 2);
    Fl::set_boxtype(FL_THIN_DOWN_BOX, thin_sunken_box, 1, 1, 2, 2);
    Fl::scrollbar_size(16);
}

}
