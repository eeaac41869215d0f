// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the list box the directory list and the file list are made of.
#include "platform/vcl/filectrl/FileCtrlListBox.h"

#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/filectrl/ControlLook.h"
#include "platform/vcl/filectrl/NameOrder.h"
#include "platform/win32/rules/CodePage.h"

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace vcl {

namespace {

// Lines scrolled by one notch of the mouse wheel, as Windows does.
constexpr int wheel_lines = 3;

}

// The scroll bar is made while the group still collects children, so it becomes a child that the
// group places and deletes. Its position uses m_border_width, which is ready in time because the
// class declares it before m_scrollbar.
FileCtrlListBox::FileCtrlListBox(int x, int y, int w, int h, Border border)
    : Fl_Group(x, y, w, h)
    , m_border_width(border == Border::Sunken ? edge_width : 1)
    , m_border(border)
    , m_scrollbar(new Fl_Scrollbar(x + w - m_border_width - scroll_bar_width, y + m_border_width, scroll_bar_width,
          h - 2 * m_border_width))
{
    // Closes the group, so that widgets made after this list do not become its children.
    end();
    box(FL_NO_BOX);
    color(colors::Window);
    selection_color(colors::Highlight);
    m_scrollbar->type(FL_VERTICAL);
    m_scrollbar->box(FL_FLAT_BOX);
    m_scrollbar->color(0xE0E0E000);
    m_scrollbar->slider(FL_UP_BOX);
    m_scrollbar->clear_visible_focus();
    m_scrollbar->callback(scrolled, this);
    // Hidden until update_scrollbar() finds more lines than fit; list_w() gives the lines its
    // width as long as it is hidden.
    m_scrollbar->hide();
}

// The refresh comes first because it may replace the lines and drop the selection; `index` then
// counts in the new lines.
void FileCtrlListBox::SetItemIndex(int index)
{
    refresh();
    select_index(index);
}

// An index outside the lines clears the selection: with 5 lines, 5 becomes -1. The caret and the
// scroll position then stay, so the next arrow key starts from the old place.
void FileCtrlListBox::select_index(int index)
{
    if (index < -1 || index >= static_cast<int>(m_items.size()))
        index = -1;
    m_selected = index;
    if (index >= 0) {
        m_caret = index;
        scroll_into_view(index);
    }
    redraw();
}

std::vector<std::string> FileCtrlListBox::Items()
{
    refresh();
    std::vector<std::string> shown;
    for (ListItem const& item : m_items)
        shown.emplace_back(item.shown());
    return shown;
}

std::size_t FileCtrlListBox::ItemCount()
{
    refresh();
    return m_items.size();
}

// Everything that refers to the old lines is reset before select_index(), which leaves the caret
// and the top line alone when `selected` is -1. Clearing m_selecting stops a button still held
// from dragging through the new lines.
void FileCtrlListBox::set_items(std::vector<ListItem> items, int selected)
{
    m_items = std::move(items);
    m_top = 0;
    m_caret = 0;
    m_selected = -1;
    m_selecting = false;
    update_scrollbar();
    select_index(selected);
}

int FileCtrlListBox::list_x() const { return x() + m_border_width; }
int FileCtrlListBox::list_y() const { return y() + m_border_width; }
int FileCtrlListBox::list_h() const { return h() - 2 * m_border_width; }

int FileCtrlListBox::list_w() const
{
    return w() - 2 * m_border_width - (m_scrollbar->visible() ? scroll_bar_width : 0);
}

bool FileCtrlListBox::on_scrollbar() const
{
    return m_scrollbar->visible() && Fl::event_inside(m_scrollbar);
}

// Counts only lines that fit whole: 100 pixels at 16 a line give 6, with 4 left over. It is at
// least 1, so that scrolling and paging still work in a very low box.
int FileCtrlListBox::full_rows() const
{
    return std::max(1, list_h() / std::max(1, ItemHeight));
}

int FileCtrlListBox::item_at(int event_y) const
{
    int const row = (event_y - list_y()) / std::max(1, ItemHeight);
    int const index = m_top + row;
    // The test above the list is needed because the division rounds toward zero: 5 pixels above
    // the first line would give row 0.
    if (event_y < list_y() || index >= static_cast<int>(m_items.size()))
        return -1;
    return index;
}

void FileCtrlListBox::scroll_into_view(int index)
{
    if (index < m_top)
        set_top(index);
    else if (index >= m_top + full_rows())
        set_top(index - full_rows() + 1);
}

void FileCtrlListBox::set_top(int top)
{
    int const last_top = std::max(0, static_cast<int>(m_items.size()) - full_rows());
    m_top = std::clamp(top, 0, last_top);
    update_scrollbar();
    redraw();
}

void FileCtrlListBox::update_scrollbar()
{
    int const count = static_cast<int>(m_items.size());
    // Compares pixels: in a height of 100, 6 lines of 16 take 96 and fit, while 7 take 112 and
    // need the bar.
    bool const needed = count * ItemHeight > list_h();
    if (needed != (m_scrollbar->visible() != 0)) {
        if (needed)
            m_scrollbar->show();
        else
            m_scrollbar->hide();
    }
    if (needed) {
        // The slider's size stands for the full rows within all the lines, and its value is the
        // index of the top line, which scrolled() passes back to set_top().
        m_scrollbar->value(m_top, full_rows(), 0, count);
        m_scrollbar->linesize(1);
    }
}

void FileCtrlListBox::scrolled(Fl_Widget* scrollbar, void* list)
{
    auto* self = static_cast<FileCtrlListBox*>(list);
    self->set_top(static_cast<Fl_Scrollbar*>(scrollbar)->value());
}

void FileCtrlListBox::draw()
{
    // Both calls come before any drawing: the lines or the public ItemHeight may have changed, and
    // list_w() depends on whether the scroll bar is showing.
    refresh();
    update_scrollbar();
    if (m_border == Border::Sunken) {
        draw_edge(x(), y(), w(), h(), Edge::Sunken);
    } else {
        fl_color(FL_BLACK);
        fl_rect(x(), y(), w(), h());
    }

    // Keeps a last line that fits only in part from painting over the border.
    fl_push_clip(list_x(), list_y(), list_w(), list_h());
    fl_color(colors::Window);
    fl_rectf(list_x(), list_y(), list_w(), list_h());
    bool const focused = Fl::focus() == this;
    int const count = static_cast<int>(m_items.size());
    for (int index = m_top; index < count; ++index) {
        int const row_y = list_y() + (index - m_top) * ItemHeight;
        if (row_y >= list_y() + list_h())
            break;
        draw_list_item(m_items[static_cast<std::size_t>(index)], list_x(), row_y, list_w(), ItemHeight,
            index == m_selected, focused && index == m_caret);
    }
    // An empty list that has the focus still shows where its first line would be.
    if (focused && m_items.empty())
        draw_focus_rect(list_x(), list_y(), list_w(), ItemHeight, colors::Window);
    fl_pop_clip();

    // This draw() replaces the group's own, so the child has to be drawn here.
    if (m_scrollbar->visible())
        draw_child(*m_scrollbar);
}

void FileCtrlListBox::select_by_user(int index)
{
    if (m_items.empty())
        return;
    select_index(std::clamp(index, 0, static_cast<int>(m_items.size()) - 1));
}

// The drag ends before the item opens, so that moving the still held mouse does not change the
// selection afterwards.
void FileCtrlListBox::open_by_user(int index)
{
    m_selecting = false;
    Dispatch([this, index] { open_item(index); });
}

void FileCtrlListBox::select_by_letter(char typed)
{
    int const count = static_cast<int>(m_items.size());
    for (int step = 1; step <= count; ++step) {
        int const index = (m_caret + step) % count;
        if (starts_with_letter(m_items[static_cast<std::size_t>(index)].name(), typed)) {
            select_index(index);
            return;
        }
    }
}

bool FileCtrlListBox::handle_key()
{
    // With nothing selected, the first move selects the caret line itself.
    int const here = m_caret;
    int const step = m_selected < 0 ? 0 : 1;
    // A page is one line less than the full rows, so one line stays in view as a guide: 6 rows
    // move by 5.
    int const page = std::max(1, full_rows() - 1);
    switch (Fl::event_key()) {
    case FL_Up:
    case FL_Left:
        select_by_user(here - step);
        return true;
    case FL_Down:
    case FL_Right:
        select_by_user(here + step);
        return true;
    case FL_Page_Up:
        select_by_user(here - page);
        return true;
    case FL_Page_Down:
        select_by_user(here + page);
        return true;
    case FL_Home:
        select_by_user(0);
        return true;
    case FL_End:
        select_by_user(static_cast<int>(m_items.size()) - 1);
        return true;
    case FL_Enter:
    case FL_KP_Enter:
        if (!uses_enter())
            return false;
        // As on Windows, Enter is a dialog key first: the form's default
        // button takes it when there is one to press.
        if (window() != nullptr && window()->handle(FL_KEYBOARD))
            return true;
        if (m_selected >= 0)
            open_by_user(m_selected);
        return true;
    default:
        break;
    }
    // Combinations with Ctrl, Alt or Meta, and keys that give no text, are left to others.
    if (Fl::event_state(FL_CTRL | FL_ALT | FL_META) || Fl::event_length() == 0)
        return false;
    // FLTK gives the text in UTF-8, while names are compared byte by byte in the code page.
    std::string const typed = win32::code_page_from_utf8(std::string_view(Fl::event_text(), Fl::event_length()));
    // Tab and Esc give control characters as text; refusing them leaves those keys to the form.
    if (typed.empty() || static_cast<unsigned char>(typed.front()) < 0x20 || typed.front() == 0x7F)
        return false;
    select_by_letter(typed.front());
    return true;
}

int FileCtrlListBox::handle(int event)
{
    switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
        redraw();
        return 1;
    case FL_PUSH: {
        // The group hands the press to the scroll bar, so it neither selects a line nor starts a
        // drag.
        if (on_scrollbar())
            return Fl_Group::handle(event);
        if (Fl::focus() != this)
            take_focus();
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 1;
        refresh();
        int const index = item_at(Fl::event_y());
        // A press below the last line keeps the selection, and a drag begun there selects nothing
        // because m_selecting is not set.
        if (index < 0)
            return 1;
        select_by_user(index);
        // Set before the double-click test, since open_by_user() clears it again.
        m_selecting = true;
        if (Fl::event_clicks() > 0) {
            // A third click starts a new double-click rather than opening again.
            Fl::event_clicks(0);
            open_by_user(index);
        }
        return 1;
    }
    case FL_DRAG:
        refresh();
        if (m_selecting && !m_items.empty()) {
            int const row = Fl::event_y() < list_y() ? -1 : (Fl::event_y() - list_y()) / std::max(1, ItemHeight);
            select_by_user(m_top + std::min(row, full_rows()));
        }
        return 1;
    case FL_RELEASE:
        m_selecting = false;
        return 1;
    case FL_MOUSEWHEEL:
        refresh();
        if (Fl::event_dy() == 0)
            return 0;
        // Moves only the view; the selection and the caret may scroll out of sight.
        set_top(m_top + Fl::event_dy() * wheel_lines);
        return 1;
    case FL_KEYBOARD:
        if (Fl::focus() != this)
            return 0;
        refresh();
        return handle_key() ? 1 : 0;
    default:
        return Fl_Group::handle(event);
    }
}

}
