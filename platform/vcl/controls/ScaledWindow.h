// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a window shown at the run's whole-number scale.
//
// The window's controls keep the places and sizes of the layout (the pixels
// of a 96-dpi screen) and draw at that size into a picture of the window
// kept off the screen; the screen shows that picture enlarged by the scale,
// each pixel a square of whole pixels, so that lines, glyphs and the bitmap
// font stay sharp. The mouse's positions are divided back by the scale
// before any control sees them, so a control's handling never knows. A
// control that has more to show than its doubled pixels (a preview of a
// large picture) draws itself again over the enlargement, at the window's
// own pixels (SharpControl). At scale 1 the window is an ordinary
// double-buffered FLTK window.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <vector>

namespace vcl {

// A control that draws itself over the enlarged window at full resolution.
class SharpControl {
public:
    // Draws the control at `scale` times its size, at `scale` times its
    // place, in the window's own pixels.
    virtual void draw_sharp(int scale) = 0;

protected:
    ~SharpControl() = default;
};

class ScaledWindow : public Fl_Double_Window {
public:
    // A window whose layout is `width` by `height`, shown at the run's scale.
    ScaledWindow(int width, int height);
    ~ScaledWindow() override;

    int Scale() const { return m_scale; }
    // The window's size in the pixels of its layout.
    int LayoutWidth() const { return w() / m_scale; }
    int LayoutHeight() const { return h() / m_scale; }
    // Changes the size of the layout; the window follows at its scale.
    void SetLayoutSize(int width, int height);

    void flush() override;

private:
    struct LayoutBox {
        int x, y, w, h;
    };
    // The part of the layout that the next drawing changes.
    LayoutBox damaged_part() const;
    void draw_enlarged(LayoutBox const& part);
    void draw_sharp_controls(Fl_Group const& group);

    int m_scale;
    // Pixmaps of the server (FLTK's Fl_Offscreen, which needs X's headers):
    // the window drawn at the size of its layout, and that picture enlarged
    // to the window's size with the sharp controls drawn on it.
    unsigned long m_layout = 0;
    unsigned long m_enlarged = 0;
    unsigned long m_drawn_for = 0; // the X window the picture was last drawn for
    int m_layout_width = 0;
    int m_layout_height = 0;
    std::vector<unsigned char> m_small;
    std::vector<unsigned char> m_large;
};

// The scale of the window a widget is in: 1 for a window that is not scaled.
int scale_of(Fl_Widget const& widget);

}
