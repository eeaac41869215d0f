// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a form's menu bar of commands.
#include "platform/vcl/controls/MainMenu.h"

#include "platform/vcl/controls/AccelText.h"
#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cctype>

namespace vcl {

namespace {

// The space around a caption on the bar, shared between its two sides.
constexpr int ItemPadding = 12;

}

// Runs a bar of commands chosen by mouse or by Alt and a letter. Items are laid out side by side
// from the captions' widths, measured anew for drawing and hit tests alike, so the two agree. A
// press records an item, dragging updates its highlight, and a release over the same item passes
// it to choose, as a matching shortcut does. The command then goes through Dispatch to the item's
// Click.
void TMenuItem::Click()
{
    if (OnClick)
        OnClick();
}

// Keeps only pointers, so the items must outlive the menu. The width starts at 0 and has to be set
// when the bar is placed.
TMainMenu::TMainMenu(std::initializer_list<TMenuItem*> items)
    : Fl_Widget(0, 0, 0, BarHeight)
    , m_items(items)
{
    box(FL_FLAT_BOX);
    color(colors::BtnFace);
    clear_visible_focus();
}

int TMainMenu::ItemWidth(std::size_t index) const
{
    FontSpec const font = font_of(*this, Font);
    fl_font(font.face, font.size);
    return AccelText(m_items.at(index)->Caption).width() + ItemPadding;
}

int TMainMenu::ItemLeft(std::size_t index) const
{
    int left = x();
    for (std::size_t i = 0; i < index; ++i)
        left += ItemWidth(i);
    return left;
}

// Tests only the horizontal position; the callers check the height where it matters. With widths
// 40 and 50 from 0, 39 gives item 0, 40 gives item 1 and 90 gives -1.
int TMainMenu::item_at(int x0) const
{
    int left = x();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        int const width = ItemWidth(i);
        if (x0 >= left && x0 < left + width)
            return static_cast<int>(i);
        left += width;
    }
    return -1;
}

void TMainMenu::choose(std::size_t index)
{
    TMenuItem* item = m_items.at(index);
    Dispatch([item] { item->Click(); });
}

void TMainMenu::draw()
{
    draw_box();
    FontSpec const font = font_of(*this, Font);
    int left = x();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        int const width = ItemWidth(i);
        bool const highlighted = static_cast<int>(i) == m_pressed && m_over_pressed;
        if (highlighted) {
            fl_color(colors::Highlight);
            fl_rectf(left, y() + 1, width, h() - 2);
        }
        fl_font(font.face, font.size);
        fl_color(highlighted ? colors::HighlightText : colors::WindowText);
        // Centres the line of text in the bar: with height 19, a font height of 13 and a descent
        // of 3, the baseline is 13 below the top.
        int const baseline = y() + (h() - fl_height()) / 2 + fl_height() - fl_descent();
        AccelText(m_items[i]->Caption).draw(left + ItemPadding / 2, baseline);
        left += width;
    }
}

int TMainMenu::handle(int event)
{
    // While another window is modal the bar refuses every event, shortcuts included.
    if (Fl::modal() && Fl::modal() != window())
        return 0;
    switch (event) {
    case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 0;
        m_pressed = item_at(Fl::event_x());
        m_over_pressed = m_pressed >= 0;
        redraw();
        return 1;
    case FL_DRAG: {
        bool const over = m_pressed >= 0 && item_at(Fl::event_x()) == m_pressed && Fl::event_inside(this);
        if (over != m_over_pressed) {
            m_over_pressed = over;
            redraw();
        }
        return 1;
    }
    case FL_RELEASE: {
        int const pressed = m_pressed;
        bool const over = pressed >= 0 && item_at(Fl::event_x()) == pressed && Fl::event_inside(this);
        // The press is cleared before the command is dispatched, so the bar holds no pressed item
        // whatever the command does.
        m_pressed = -1;
        m_over_pressed = false;
        redraw();
        if (over)
            choose(static_cast<std::size_t>(pressed));
        return 1;
    }
    case FL_SHORTCUT: {
        // Alt must be down without Ctrl or Meta; Shift is not looked at.
        if ((Fl::event_state() & (FL_ALT | FL_CTRL | FL_META)) != FL_ALT)
            return 0;
        int const key = Fl::event_key();
        // The range test comes first because isalnum is defined only for character values, while
        // FLTK's special keys lie above them.
        if (key > 0xFF || !std::isalnum(key))
            return 0;
        char const letter = static_cast<char>(std::tolower(key));
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            // When two captions share a letter, the first item wins.
            if (AccelText(m_items[i]->Caption).letter() == letter) {
                choose(i);
                return 1;
            }
        }
        return 0;
    }
    default:
        return Fl_Widget::handle(event);
    }
}

}
