// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the list box the directory list and the file list are made of.
//
// A white box with a sunken edge that shows one line per item, at most one
// of them selected (highlighted) and a vertical scroll bar when the lines do
// not fit. It behaves as a Windows list box: a click selects a line, the
// arrow keys, Home, End, Page Up and Page Down move the selection, a typed
// letter selects the next line starting with it, the wheel scrolls, and a
// focused box marks its caret line with a dotted rectangle. Tab, Enter and
// Esc are left to the form unless a derived list uses Enter.
#pragma once

#include "platform/vcl/filectrl/ListItem.h"

#include <FL/Fl_Group.H>

#include <string>
#include <vector>

class Fl_Scrollbar;

namespace vcl {

class FileCtrlListBox : public Fl_Group {
public:
    // The height of a line in pixels.
    int ItemHeight = 16;

    // The selected line, or -1 when none is.
    int ItemIndex() const { return m_selected; }
    void SetItemIndex(int index);

    // The lines as the screen shows them, in UTF-8, brought up to date first
    // (refresh() below).
    std::vector<std::string> Items();
    // How many lines there are, brought up to date first.
    std::size_t ItemCount();

    int handle(int event) override;

protected:
    enum class Border { Sunken, Line };
    FileCtrlListBox(int x, int y, int w, int h, Border border = Border::Sunken);

    void draw() override;

    // Replaces the lines; `selected` may be -1. The selected line, or the
    // first, is scrolled into view.
    void set_items(std::vector<ListItem> items, int selected);
    std::vector<ListItem> const& items() const { return m_items; }

    // A double-click on a line, or Enter on the selected one when the list
    // uses Enter and the form has no default button to press with it (else
    // Enter goes to the form). Runs for the user's event through Dispatch,
    // so it may raise.
    virtual void open_item(int /*index*/) {}
    virtual bool uses_enter() const { return false; }

    // Called before the lines are drawn, asked for, or acted on by the user
    // or a call, so that a list can bring them up to date with a setting
    // changed in the meantime, or read them for the first time: a list that
    // is made hidden reads nothing until it is needed.
    virtual void refresh() {}

    // The line under a window y, or -1 below the last line.
    int item_at(int event_y) const;
    // Selects a line, clamped to the lines there are, scrolling it into view.
    void select_by_user(int index);
    // SetItemIndex without the refresh, for the lines as they are.
    void select_index(int index);
    // The keys of the list box; whether the list used the key.
    bool handle_key();
    bool on_scrollbar() const;

private:
    int list_x() const;
    int list_y() const;
    int list_w() const;
    int list_h() const;
    int full_rows() const;
    void scroll_into_view(int index);
    void set_top(int top);
    void update_scrollbar();
    void open_by_user(int index);
    void select_by_letter(char typed);
    static void scrolled(Fl_Widget* scrollbar, void* list);

    std::vector<ListItem> m_items;
    int m_selected = -1;
    int m_caret = 0;
    int m_top = 0;
    int m_border_width;
    bool m_selecting = false; // the left button went down on a line and is held
    Border m_border;
    Fl_Scrollbar* m_scrollbar;
};

}
