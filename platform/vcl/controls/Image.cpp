// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a picture shown stretched to fill a fixed box.
#include "platform/vcl/controls/Image.h"

#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace vcl {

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

void TImage::draw()
{
    if (w() <= 0 || h() <= 0) {
        draw_box();
        return;
    }
    if (!m_stretched_valid || m_stretched.size() != static_cast<std::size_t>(w() * h() * 3)) {
        m_stretched = Picture.Stretched(w(), h());
        m_stretched_valid = true;
    }
    if (m_stretched.empty()) {
        draw_box();
        return;
    }
    fl_draw_image(m_stretched.data(), x(), y(), w(), h(), 3);
}

int TImage::handle(int event)
{
    switch (event) {
    case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 0;
        // FLTK counts the clicks of a run (0 for the first); Windows makes
        // every second one a double-click.
        if (Fl::event_clicks() % 2 == 1 && OnDblClick)
            Dispatch(OnDblClick);
        return 1;
    case FL_RELEASE:
    case FL_DRAG:
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

}
