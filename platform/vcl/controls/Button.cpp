// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a push button, drawn as on Windows 95.
#include "platform/vcl/controls/Button.h"

#include "platform/vcl/controls/AccelText.h"
#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace vcl {

namespace {

// The dotted rectangle of the focused control: every other pixel.
void draw_focus_rectangle(int x, int y, int w, int h)
{
    fl_color(FL_BLACK);
    for (int i = 0; i < w; i += 2) {
        fl_point(x + i, y);
        fl_point(x + i, y + h - 1);
    }
    for (int i = 0; i < h; i += 2) {
        fl_point(x, y + i);
        fl_point(x + w - 1, y + i);
    }
}

}

// FL_WHEN_RELEASE makes FLTK run `clicked` when the press ends over the button, not when it
// starts.
TButton::TButton(int x, int y, int w, int h, std::string const& caption)
    : Fl_Button(x, y, w, h)
    , m_caption(caption)
{
    copy_label(caption.c_str());
    color(colors::BtnFace);
    callback(clicked);
    when(FL_WHEN_RELEASE);
}

void TButton::Click()
{
    if (OnClick)
        OnClick();
}

void TButton::clicked(Fl_Widget* button, void*)
{
    auto* self = static_cast<TButton*>(button);
    Dispatch([self] { self->Click(); });
}

// The focused button wins, then another focused button of the same form takes the frame away from
// the default one. With the focus elsewhere, or nowhere, the default button has it.
bool TButton::framed() const
{
    Fl_Widget const* focus = Fl::focus();
    if (focus == this)
        return true;
    auto const* form = dynamic_cast<TForm const*>(window());
    if (!form)
        return false;
    if (dynamic_cast<TButton const*>(focus) && form->contains(focus))
        return false;
    return form->DefaultButton == this;
}

int TButton::handle(int event)
{
    switch (event) {
    // framed() depends on the focus, so the default button must be redrawn even when the focus
    // moves between other buttons.
    case FL_FOCUS:
    case FL_UNFOCUS:
        // The default button loses or gets back its frame as the focus
        // comes to a button or leaves it.
        if (auto* form = dynamic_cast<TForm*>(window()); form && form->DefaultButton)
            form->DefaultButton->redraw();
        break;
    case FL_SHORTCUT:
        // Enter and Esc are the form's to give; a caption's letter alone
        // presses nothing.
        return 0;
    default:
        break;
    }
    return Fl_Button::handle(event);
}

void TButton::draw()
{
    int x0 = x(), y0 = y(), w0 = w(), h0 = h();
    bool const pressed = value() != 0;
    fl_color(colors::BtnFace);
    fl_rectf(x0, y0, w0, h0);
    if (framed() || pressed) {
        fl_color(FL_BLACK);
        fl_rect(x0, y0, w0, h0);
        // The black frame uses up the outermost pixels, so the edge moves inside it: a 75 by 25
        // button gets a 73 by 23 edge.
        ++x0, ++y0, w0 -= 2, h0 -= 2;
    }
    draw_edge(x0, y0, w0, h0, pressed ? Edge::Pressed : Edge::Raised);
    int const shift = pressed ? 1 : 0;
    // Passes the full size, not the reduced box, so the caption stays put when the frame comes or
    // goes; only pressing shifts it.
    draw_face(x() + shift, y() + shift, w(), h());
    if (Fl::focus() == this)
        draw_focus_rectangle(x() + 4, y() + 4, w() - 8, h() - 8);
}

void TButton::draw_face(int x0, int y0, int w0, int h0)
{
    draw_caption(x0 + (w0 - caption_width()) / 2, y0, h0);
}

int TButton::caption_width() const
{
    // AccelText measures in FLTK's current font, so the font must be set first.
    FontSpec const font = font_of(*this, Font);
    fl_font(font.face, font.size);
    return AccelText(m_caption).width();
}

void TButton::draw_caption(int left, int y0, int h0)
{
    FontSpec const font = font_of(*this, Font);
    fl_font(font.face, font.size);
    fl_color(active_r() ? colors::WindowText : colors::BtnShadow);
    // Centres the font's cell, then goes down to the baseline. With a height of 25, a cell of 13
    // and a descent of 3, that is 6 + 13 - 3 = 16 below y0.
    int const baseline = y0 + (h0 - fl_height()) / 2 + fl_height() - fl_descent();
    AccelText(m_caption).draw(left, baseline);
}

}
