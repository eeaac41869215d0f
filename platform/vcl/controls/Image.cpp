// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a picture shown stretched to fill a fixed box.
#include "platform/vcl/controls/Image.h"

#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace vcl {

namespace {

// How far inside the box the focus rectangle runs, in the pixels of the
// layout: inside the frame of a mark and its white line.
constexpr int FocusInset = TImage::MarkWidth + 2;

// A band `thickness` pixels wide along the inside of a box.
void draw_band(int x, int y, int w, int h, int thickness, Fl_Color color)
{
    fl_color(color);
    fl_rectf(x, y, w, thickness);
    fl_rectf(x, y + h - thickness, w, thickness);
    fl_rectf(x, y + thickness, thickness, h - 2 * thickness);
    fl_rectf(x + w - thickness, y + thickness, thickness, h - 2 * thickness);
}

// The dotted rectangle of the focused image, every other dot black and
// white so that it shows on any picture; a dot is `scale` pixels square.
void draw_focus_dots(int x, int y, int w, int h, int scale)
{
    auto dot = [scale](int px, int py, int index) {
        fl_color(index % 2 == 0 ? FL_BLACK : FL_WHITE);
        fl_rectf(px, py, scale, scale);
    };
    int const columns = w / scale;
    int const rows = h / scale;
    for (int i = 0; i < columns; ++i) {
        dot(x + i * scale, y, i);
        dot(x + i * scale, y + h - scale, i + rows - 1);
    }
    for (int j = 1; j < rows - 1; ++j) {
        dot(x, y + j * scale, j);
        dot(x + w - scale, y + j * scale, j + columns - 1);
    }
}

}

TImage::TImage(int x, int y, int w, int h)
    : Fl_Widget(x, y, w, h)
{
    box(FL_FLAT_BOX);
    color(colors::BtnFace);
    Picture.OnChange = [this] {
        m_stretched_valid = false;
        redraw();
    };
}

TImage::~TImage()
{
    Picture.OnChange = nullptr;
}

void TImage::SetMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    redraw();
}

void TImage::draw()
{
    // On a scaled window the image is drawn over the enlargement instead.
    if (scale_of(*this) > 1) {
        draw_box();
        return;
    }
    paint(1);
}

void TImage::draw_sharp(int scale)
{
    fl_push_clip(x() * scale, y() * scale, w() * scale, h() * scale);
    paint(scale);
    fl_pop_clip();
}

void TImage::paint(int scale)
{
    int const left = x() * scale;
    int const top = y() * scale;
    int const width = w() * scale;
    int const height = h() * scale;
    if (width <= 0 || height <= 0)
        return;
    if (!m_stretched_valid || m_stretched_width != width || m_stretched_height != height) {
        m_stretched = Picture.Stretched(width, height);
        m_stretched_width = width;
        m_stretched_height = height;
        m_stretched_valid = true;
    }
    if (m_stretched.empty()) {
        fl_color(color());
        fl_rectf(left, top, width, height);
    } else {
        fl_draw_image(m_stretched.data(), left, top, width, height, 3);
    }
    if (m_marked) {
        // The frame in the highlight colour, with a white line inside it so
        // that it shows on a dark picture too.
        int const frame = MarkWidth * scale;
        draw_band(left, top, width, height, frame, colors::Highlight);
        draw_band(left + frame, top + frame, width - 2 * frame, height - 2 * frame, scale, colors::HighlightText);
    }
    if (Fl::focus() == this) {
        int const inset = FocusInset * scale;
        draw_focus_dots(left + inset, top + inset, width - 2 * inset, height - 2 * inset, scale);
    }
}

int TImage::handle(int event)
{
    switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
        redraw();
        return TabStop ? 1 : 0;
    case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 0;
        if (TabStop && Fl::focus() != this)
            take_focus();
        // FLTK counts the clicks of a run (0 for the first); Windows makes
        // every second one a double-click.
        if (Fl::event_clicks() % 2 == 1 && OnDblClick)
            Dispatch(OnDblClick);
        return 1;
    case FL_RELEASE:
    case FL_DRAG:
        return 1;
    case FL_KEYBOARD:
        // Space marks the focused image as a double-click does; Enter and
        // the other keys are the form's.
        if (Fl::focus() != this || Fl::event_key() != ' ' || Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META))
            return 0;
        if (OnDblClick)
            Dispatch(OnDblClick);
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

}
