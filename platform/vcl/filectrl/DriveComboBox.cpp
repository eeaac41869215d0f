// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the drive box: a drop-down list of the drives.
#include "platform/vcl/filectrl/DriveComboBox.h"

#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/filectrl/ControlLook.h"
#include "platform/vcl/filectrl/CurrentDirectory.h"
#include "platform/vcl/filectrl/DropDown.h"
#include "platform/win32/rules/CodePage.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <cctype>

namespace vcl {

namespace {

// The lines of the dropped-down list are as high as the drives' pictures.
constexpr int drop_down_item_height = 16;

}

// Only the letter is settled here: a current directory of "C:\pictures" gives 'c'.
// current_directory() raises rtl::EInOutError when the name cannot be read, and then no box is
// made.
TDriveComboBox::TDriveComboBox(int x, int y, int w, int h)
    : Fl_Widget(x, y, w, h)
    , m_drive(static_cast<char>(std::tolower(static_cast<unsigned char>(current_directory().front()))))
{
    box(FL_NO_BOX);
    color(colors::Window);
    selection_color(colors::Highlight);
}

std::vector<DriveInfo> const& TDriveComboBox::drives() const
{
    if (!m_drives_read) {
        m_drives_read = true;
        m_drives = read_drives();
        for (DriveInfo const& drive : m_drives)
            m_items.push_back(make_list_item(drive.caption, icon_of_drive_type(drive.type)));
    }
    return m_drives;
}

std::vector<ListItem> const& TDriveComboBox::items() const
{
    // Called for its side effect, since m_items is filled there.
    drives();
    return m_items;
}

TDriveComboBox::~TDriveComboBox()
{
    // The open list holds a reference to this box and must not outlive it. Closing with -1 runs
    // the callback, which clears m_drop_down and picks nothing.
    if (m_drop_down != nullptr)
        m_drop_down->close(-1);
}

std::vector<std::string> TDriveComboBox::Items() const
{
    std::vector<std::string> shown;
    for (ListItem const& item : items())
        shown.emplace_back(item.shown());
    return shown;
}

// Gives -1 when the current drive is not in the map; draw() then shows the bare letter and a
// colon.
int TDriveComboBox::current_index() const
{
    for (std::size_t index = 0; index < drives().size(); ++index) {
        if (drives()[index].letter == m_drive)
            return static_cast<int>(index);
    }
    return -1;
}

void TDriveComboBox::draw()
{
    draw_edge(x(), y(), w(), h(), Edge::Sunken);
    int const inner_x = x() + edge_width;
    int const inner_y = y() + edge_width;
    int const inner_w = w() - 2 * edge_width;
    int const inner_h = h() - 2 * edge_width;
    fl_color(colors::Window);
    fl_rectf(inner_x, inner_y, inner_w, inner_h);

    int const button_x = inner_x + inner_w - scroll_bar_width;
    bool const pressed = DroppedDown();
    draw_small_button(button_x, inner_y, scroll_bar_width, inner_h, pressed);
    // The arrow: a black triangle, seven pixels across, pointing down.
    int const shift = pressed ? 1 : 0;
    // Centres the arrow: (16 - 7) / 2 leaves 4 pixels to its left. The rows lose one pixel at each
    // end, going from 7 pixels to 5, 3 and 1.
    int const arrow_x = button_x + (scroll_bar_width - 7) / 2 + shift;
    int const arrow_y = inner_y + (inner_h - 4) / 2 + shift;
    fl_color(FL_BLACK);
    for (int row = 0; row < 4; ++row)
        fl_xyline(arrow_x + row, arrow_y + row, arrow_x + 6 - row);

    // The current drive, highlighted while the box has the focus.
    int const field_x = inner_x + 1;
    int const field_y = inner_y + 1;
    int const field_w = button_x - 1 - field_x;
    int const field_h = inner_h - 2;
    bool const focused = Fl::focus() == this && !pressed;
    ListItem const shown = current_index() >= 0 ? items()[static_cast<std::size_t>(current_index())]
                                                : make_list_item(std::string { m_drive, ':' });
    // Keeps a long caption from running over the button.
    fl_push_clip(field_x, field_y, field_w, field_h);
    draw_list_item(shown, field_x, field_y, field_w, field_h, focused, focused);
    fl_pop_clip();
}

void TDriveComboBox::pick_by_user(int index)
{
    // Turns away the -1 of a list closed without a pick, and what the keys work out when there are
    // no drives.
    if (index < 0 || index >= static_cast<int>(drives().size()))
        return;
    char const letter = drives()[static_cast<std::size_t>(index)].letter;
    if (letter == m_drive)
        return;
    // Set before the handler runs, so that Drive() already gives the new letter there.
    m_drive = letter;
    redraw();
    Dispatch([this] {
        if (OnChange)
            OnChange();
    });
}

void TDriveComboBox::drop_down()
{
    if (m_drop_down != nullptr || items().empty())
        return;
    // The list is a window of its own, not a child of the form being built.
    Fl_Group* const building = Fl_Group::current();
    Fl_Group::current(nullptr);
    m_drop_down = new DropDown(*this, items(), current_index(), drop_down_item_height, [this](int picked) {
        // The window sees to its own deletion, so the pointer is dropped here, not deleted. It
        // goes first, so that the redraw and the OnChange handler find DroppedDown() false.
        m_drop_down = nullptr;
        redraw();
        pick_by_user(picked);
    });
    Fl_Group::current(building);
    redraw();
}

bool TDriveComboBox::handle_key()
{
    int const here = current_index();
    int const last = static_cast<int>(drives().size()) - 1;
    switch (Fl::event_key()) {
    case FL_Up:
    case FL_Down:
        if (Fl::event_state(FL_ALT)) {
            drop_down();
            return true;
        }
        // Stops at the ends of the list instead of wrapping. With here at -1, Up gives max(-2, 0)
        // and Down min(0, last), so both pick the first drive.
        pick_by_user(Fl::event_key() == FL_Up ? std::max(here - 1, 0) : std::min(here + 1, last));
        return true;
    case FL_Left:
        pick_by_user(std::max(here - 1, 0));
        return true;
    case FL_Right:
        pick_by_user(std::min(here + 1, last));
        return true;
    case FL_Home:
        pick_by_user(0);
        return true;
    case FL_End:
        pick_by_user(last);
        return true;
    case FL_F + 4:
        drop_down();
        return true;
    default:
        break;
    }
    // Keys held with Ctrl, Alt or Meta, and those whose text is not a single byte, are reported as
    // unused.
    if (Fl::event_state(FL_CTRL | FL_ALT | FL_META) || Fl::event_length() != 1)
        return false;
    auto const typed = static_cast<char>(std::tolower(static_cast<unsigned char>(Fl::event_text()[0])));
    for (std::size_t index = 0; index < drives().size(); ++index) {
        if (drives()[index].letter == typed) {
            pick_by_user(static_cast<int>(index));
            return true;
        }
    }
    // A printable character that matches no drive still counts as used, while Tab, Enter and
    // Escape, which are not printable, are passed on.
    return std::isprint(static_cast<unsigned char>(typed)) != 0;
}

int TDriveComboBox::handle(int event)
{
    switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
        redraw();
        return 1;
    case FL_PUSH:
        if (Fl::focus() != this)
            take_focus();
        // Other buttons only move the focus here.
        if (Fl::event_button() == FL_LEFT_MOUSE)
            drop_down();
        return 1;
    case FL_DRAG:
    case FL_RELEASE:
        return 1;
    case FL_KEYBOARD:
        if (Fl::focus() != this)
            return 0;
        return handle_key() ? 1 : 0;
    default:
        return Fl_Widget::handle(event);
    }
}

}
