// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the list that drops down under a combo box.
#include "platform/vcl/filectrl/DropDown.h"

#include "platform/vcl/filectrl/FileCtrlListBox.h"

#include <FL/Fl.H>

#include <algorithm>

namespace vcl {

namespace {

// Shows a list in a borderless window beside its owner and grabs the application's events from the
// end of the constructor until close(). handle() turns them into moves of the inner list's
// highlight or into a close. close() takes effect once: it gives the chosen index, or -1 for no
// pick, to the callback, and FLTK deletes the window later, so the owner must forget its pointer
// in that callback.
constexpr int most_lines_shown = 8;

}

// The list inside the drop-down: a list box with a thin black border whose
// highlight the window moves.
class DropDownList : public FileCtrlListBox {
public:
    DropDownList(int w, int h, std::vector<ListItem> items, int selected, int item_height)
        : FileCtrlListBox(0, 0, w, h, Border::Line)
    {
        ItemHeight = item_height;
        set_items(std::move(items), selected);
    }

    using FileCtrlListBox::handle_key;
    using FileCtrlListBox::item_at;
    using FileCtrlListBox::on_scrollbar;
    using FileCtrlListBox::select_by_user;
};

// Three lines of 16 pixels make a window 50 high and twelve make 130, as the count stops at 8; an
// empty list still gets the height of one line.
DropDown::DropDown(Fl_Widget& owner, std::vector<ListItem> items, int selected, int item_height,
    std::function<void(int)> on_close)
    : ScaledWindow(owner.w(), 2 + item_height * std::clamp(static_cast<int>(items.size()), 1, most_lines_shown))
    , m_owner(owner)
    , m_on_close(std::move(on_close))
{
    m_list = new DropDownList(LayoutWidth(), LayoutHeight(), std::move(items), selected, item_height);
    end();
    // These must come before show(), which creates the system window from them.
    clear_border();
    set_menu_window();
    set_override();

    // The owner's place in its window's layout, on the screen at the
    // window's scale.
    int owner_x = 0;
    int owner_y = 0;
    Fl_Window const* top = owner.top_window_offset(owner_x, owner_y);
    int const owner_scale = scale_of(*top);
    int const left = top->x() + owner_x * owner_scale;
    int below = top->y() + (owner_y + owner.h()) * owner_scale;
    // Opens above the owner instead when the list would pass the bottom of the screen.
    if (below + h() > Fl::y() + Fl::h())
        below = top->y() + owner_y * owner_scale - h();
    position(left, below);
    show();
    Fl::grab(this);
}

bool DropDown::inside() const
{
    // The grab also delivers events from outside the window, whose coordinates can be negative.
    return Fl::event_x() >= 0 && Fl::event_y() >= 0 && Fl::event_x() < LayoutWidth() && Fl::event_y() < LayoutHeight();
}

void DropDown::close(int index)
{
    if (m_closed)
        return;
    // Set first, because the focus change and hide() can send events back to this window.
    m_closed = true;
    if (Fl::grab() == this)
        Fl::grab(nullptr);
    // Letting go of the grab gives the keyboard to whatever the window system
    // says has it; on Windows the box keeps it.
    if (m_owner.window() != nullptr && m_owner.window()->shown())
        Fl::focus(&m_owner);
    hide();
    // Only queues the deletion, so m_on_close can still be called after it.
    Fl::delete_widget(this);
    m_on_close(index);
}

int DropDown::handle(int event)
{
    if (m_closed)
        return 0;
    switch (event) {
    case FL_PUSH:
        if (!inside()) {
            close(-1);
            return 1;
        }
        if (m_list->on_scrollbar()) {
            // Keeps the drag with the scroll bar until the release, even when the pointer leaves
            // it.
            m_scrolling = true;
            return ScaledWindow::handle(event);
        }
        [[fallthrough]];
    case FL_DRAG:
    case FL_MOVE:
        if (m_scrolling)
            return ScaledWindow::handle(event);
        if (inside() && m_list->item_at(Fl::event_y()) >= 0)
            m_list->select_by_user(m_list->item_at(Fl::event_y()));
        return 1;
    case FL_RELEASE:
        if (m_scrolling) {
            m_scrolling = false;
            return ScaledWindow::handle(event);
        }
        // The release of the click that opened the list falls on the owner and leaves the list
        // open; dragging onto a line and letting go there picks it.
        if (inside() && !m_list->on_scrollbar() && m_list->item_at(Fl::event_y()) >= 0)
            close(m_list->item_at(Fl::event_y()));
        return 1;
    case FL_MOUSEWHEEL:
        return m_list->handle(event);
    case FL_KEYBOARD:
        switch (Fl::event_key()) {
        case FL_Escape:
            close(-1);
            return 1;
        case FL_Enter:
        case FL_KP_Enter:
        case FL_Tab:
        case FL_F + 4:
            close(m_list->ItemIndex());
            return 1;
        case FL_Up:
        case FL_Down:
            if (Fl::event_state(FL_ALT)) {
                close(m_list->ItemIndex());
                return 1;
            }
            break;
        default:
            break;
        }
        m_list->handle_key();
        return 1;
    case FL_SHORTCUT:
        // Swallowed, so that no shortcut of the form behind fires while the list is open.
        return 1;
    default:
        return ScaledWindow::handle(event);
    }
}

}
