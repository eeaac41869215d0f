// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a line of text at a fixed place on a form.
#include "platform/vcl/controls/Label.h"

#include "platform/vcl/controls/Form.h"

#include <FL/fl_draw.H>

namespace vcl {

TLabel::TLabel(int x, int y, int w, int h, std::string const& caption)
    : Fl_Widget(x, y, w, h)
    , m_caption(caption)
{
    box(FL_FLAT_BOX);
    color(colors::BtnFace);
}

// Leaves the label's font selected in FLTK, which draw() relies on for its text and line height.
int TLabel::TextWidth() const
{
    FontSpec const font = font_of(*this, Font);
    fl_font(font.face, font.size);
    return static_cast<int>(fl_width(m_caption.c_str(), static_cast<int>(m_caption.size())));
}

void TLabel::draw()
{
    draw_box();
    int const text_width = TextWidth();
    int left = x();
    // A caption wider than the box gives a negative offset: 120 pixels centred in 100 start 10 to
    // the left of the box.
    if (Alignment == TAlignment::Center)
        left += (w() - text_width) / 2;
    else if (Alignment == TAlignment::RightJustify)
        left += w() - text_width;
    fl_color(TextColor);
    // fl_draw takes the baseline, so the line height less the descent puts the top of the line at
    // y().
    fl_draw(m_caption.c_str(), static_cast<int>(m_caption.size()), left, y() + fl_height() - fl_descent());
}

}
