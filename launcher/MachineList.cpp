// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the list of machines of the picker.
#include "launcher/MachineList.h"

#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/filectrl/ControlLook.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace launcher {

namespace {

// Lines scrolled by one notch of the mouse wheel, as Windows does.
constexpr int WheelRows = 3;
// Space round a row's picture and between it and the text.
constexpr int Margin = 3;
constexpr int TextGap = 8;

}

// The group is the current one once its base is built, so the scroll bar made in the initialiser
// list becomes its child, and the group deletes it.
MachineList::MachineList(int x, int y, int w, int h)
    : Fl_Group(x, y, w, h)
    , m_scrollbar(new Fl_Scrollbar(x + w - vcl::edge_width - vcl::scroll_bar_width, y + vcl::edge_width,
          vcl::scroll_bar_width, h - 2 * vcl::edge_width))
{
    // Without this the widgets made next, such as the picker's buttons, would become children of
    // the list.
    end();
    box(FL_NO_BOX);
    color(vcl::colors::Window);
    m_scrollbar->type(FL_VERTICAL);
    m_scrollbar->box(FL_FLAT_BOX);
    m_scrollbar->color(0xE0E0E000);
    m_scrollbar->slider(FL_UP_BOX);
    // A click on the bar must not take the focus, since keys are handled only while the list
    // itself has it.
    m_scrollbar->clear_visible_focus();
    m_scrollbar->callback(scrolled, this);
    m_scrollbar->hide();
}

// The top and the selection are reset before the scroll bar is set, so that neither refers to a
// row of the old list. The first row is then selected, or none when there are no rows.
void MachineList::SetRows(std::vector<MachineRow> rows)
{
    m_rows = std::move(rows);
    m_top = 0;
    m_selected = -1;
    update_scrollbar();
    Select(m_rows.empty() ? -1 : 0);
}

// An index out of range clears the selection and leaves the scroll position alone. Otherwise the
// list scrolls just far enough to show the whole row: with four full rows and the top at 0, row 5
// moves the top to 5 - 4 + 1 = 2.
void MachineList::Select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        m_selected = -1;
        redraw();
        return;
    }
    m_selected = index;
    if (index < m_top)
        set_top(index);
    else if (index >= m_top + full_rows())
        set_top(index - full_rows() + 1);
    redraw();
}

int MachineList::list_x() const { return x() + vcl::edge_width; }
int MachineList::list_y() const { return y() + vcl::edge_width; }
int MachineList::list_h() const { return h() - 2 * vcl::edge_width; }

int MachineList::list_w() const
{
    return w() - 2 * vcl::edge_width - (m_scrollbar->visible() ? vcl::scroll_bar_width : 0);
}

// A row that fits only in part is not counted. The minimum of 1 keeps the scrolling sums valid in
// a list lower than one row.
int MachineList::full_rows() const
{
    return std::max(1, list_h() / RowHeight);
}

int MachineList::row_at(int event_y) const
{
    int const index = m_top + (event_y - list_y()) / RowHeight;
    // The first test is needed because integer division rounds towards zero: 10 pixels above the
    // list gives -10 / 56 = 0, which would pass for the top row.
    if (event_y < list_y() || index >= static_cast<int>(m_rows.size()))
        return -1;
    return index;
}

// The bar, the wheel and Select all scroll through here, which keeps m_top between 0 and the last
// useful top: 10 rows with 4 full ones give 6, and fewer rows than fit give 0.
void MachineList::set_top(int top)
{
    int const last_top = std::max(0, static_cast<int>(m_rows.size()) - full_rows());
    m_top = std::clamp(top, 0, last_top);
    update_scrollbar();
    redraw();
}

void MachineList::update_scrollbar()
{
    int const count = static_cast<int>(m_rows.size());
    bool const needed = count * RowHeight > list_h();
    if (needed)
        m_scrollbar->show();
    else
        m_scrollbar->hide();
    if (needed) {
        // The bar counts in rows, not pixels. Setting its value does not run its callback, so
        // set_top and scrolled do not call each other without end.
        m_scrollbar->value(m_top, full_rows(), 0, count);
        m_scrollbar->linesize(1);
    }
}

void MachineList::scrolled(Fl_Widget* scrollbar, void* list)
{
    static_cast<MachineList*>(list)->set_top(static_cast<Fl_Scrollbar*>(scrollbar)->value());
}

MachineList::Box MachineList::PictureBox(int index) const
{
    int const row_y = list_y() + (index - m_top) * RowHeight;
    return { list_x() + Margin, row_y + (RowHeight - PictureHeight) / 2, PictureWidth, PictureHeight };
}

void MachineList::draw()
{
    vcl::draw_edge(x(), y(), w(), h(), vcl::Edge::Sunken);
    fl_push_clip(list_x(), list_y(), list_w(), list_h());
    fl_color(vcl::colors::Window);
    fl_rectf(list_x(), list_y(), list_w(), list_h());
    bool const focused = Fl::focus() == this;
    vcl::FontSpec const bold = vcl::MsSansSerif(-11, true);
    vcl::FontSpec const plain = vcl::MsSansSerif(-11);
    for (int index = m_top; index < static_cast<int>(m_rows.size()); ++index) {
        int const row_y = list_y() + (index - m_top) * RowHeight;
        if (row_y >= list_y() + list_h())
            break;
        MachineRow const& row = m_rows[static_cast<std::size_t>(index)];
        bool const selected = index == m_selected;
        int const text_x = list_x() + Margin + PictureWidth + TextGap;
        int const text_w = list_x() + list_w() - text_x;
        Fl_Color const behind = selected ? vcl::colors::Highlight : vcl::colors::Window;
        // As a Windows list shows a selected line: the text's part of the
        // row in the highlight colour, the picture beside it as it is.
        fl_color(behind);
        fl_rectf(text_x - 2, row_y, text_w + 2, RowHeight);
        fl_color(selected ? vcl::colors::HighlightText : vcl::colors::WindowText);
        int const line = 15;
        // Three lines of 15 take 45 of the 56 pixels; half of the other 11, rounded down to 5,
        // goes above the name.
        int const first = row_y + (RowHeight - 3 * line) / 2;
        fl_font(bold.face, bold.size);
        fl_draw(row.name.c_str(), text_x, first, text_w - 2, line, FL_ALIGN_LEFT | FL_ALIGN_CLIP);
        fl_font(plain.face, plain.size);
        fl_draw(row.details.c_str(), text_x, first + line, text_w - 2, line, FL_ALIGN_LEFT | FL_ALIGN_CLIP);
        fl_draw(row.path.c_str(), text_x, first + 2 * line, text_w - 2, line, FL_ALIGN_LEFT | FL_ALIGN_CLIP);
        if (focused && selected)
            vcl::draw_focus_rect(text_x - 2, row_y, text_w + 2, RowHeight, behind);
    }
    // With no row to mark, the focus is shown where the first row would be.
    if (focused && m_rows.empty())
        vcl::draw_focus_rect(list_x(), list_y(), list_w(), RowHeight, vcl::colors::Window);
    fl_pop_clip();
    // At any other scale the pictures are left to draw_sharp.
    if (vcl::scale_of(*this) == 1)
        draw_pictures(1);
    // Fl_Group::draw is not called, so the bar has to be drawn here, after the clip that shuts out
    // its strip is gone.
    if (m_scrollbar->visible())
        draw_child(*m_scrollbar);
}

void MachineList::draw_sharp(int scale)
{
    fl_push_clip(list_x() * scale, list_y() * scale, list_w() * scale, list_h() * scale);
    draw_pictures(scale);
    fl_pop_clip();
}

void MachineList::draw_pictures(int scale)
{
    for (int index = m_top; index < static_cast<int>(m_rows.size()) && index < m_top + full_rows() + 1; ++index) {
        Box const box = PictureBox(index);
        int const width = box.w * scale;
        int const height = box.h * scale;
        // The picture is stretched to the size it is drawn at, 80 x 100 at scale 2, as three bytes
        // a pixel with no padding between lines.
        std::vector<unsigned char> const pixels = m_rows[static_cast<std::size_t>(index)].picture.Stretched(width, height);
        if (pixels.empty()) {
            // No screen to show: the field's grey, framed as a picture.
            fl_color(vcl::colors::BtnFace);
            fl_rectf(box.x * scale, box.y * scale, width, height);
            continue;
        }
        fl_draw_image(pixels.data(), box.x * scale, box.y * scale, width, height, 3);
    }
}

int MachineList::handle(int event)
{
    switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
        redraw();
        return 1;
    case FL_PUSH: {
        if (m_scrollbar->visible() && Fl::event_inside(m_scrollbar))
            return Fl_Group::handle(event);
        if (Fl::focus() != this)
            take_focus();
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 1;
        int const index = row_at(Fl::event_y());
        if (index < 0)
            return 1;
        // The row is selected before OnOpen is raised, because the picker's handler asks
        // Selected() which machine to take.
        Select(index);
        // FLTK counts the clicks of a run (0 for the first); every second
        // one on the same row is a double-click.
        if (Fl::event_clicks() % 2 == 1 && OnOpen)
            vcl::Dispatch(OnOpen);
        return 1;
    }
    case FL_RELEASE:
    case FL_DRAG:
        if (m_scrollbar->visible() && Fl::event_inside(m_scrollbar))
            return Fl_Group::handle(event);
        return 1;
    case FL_MOUSEWHEEL:
        if (Fl::event_dy() == 0)
            return 0;
        // The wheel moves the view and not the selection, which may go out of sight until a key
        // moves it and Select scrolls back.
        set_top(m_top + Fl::event_dy() * WheelRows);
        return 1;
    case FL_KEYBOARD: {
        if (Fl::focus() != this || m_rows.empty())
            return 0;
        // Without a selection the keys count from row 0. The targets below are held within the
        // rows, as Select would clear the selection for an index past either end.
        int const here = std::max(m_selected, 0);
        // A page is one row less than fits, so that one row stays in view: with four full rows,
        // Page Down goes from row 0 to 3.
        int const page = std::max(1, full_rows() - 1);
        switch (Fl::event_key()) {
        case FL_Up:
            Select(std::max(here - 1, 0));
            return 1;
        case FL_Down:
            Select(std::min(here + 1, static_cast<int>(m_rows.size()) - 1));
            return 1;
        case FL_Page_Up:
            Select(std::max(here - page, 0));
            return 1;
        case FL_Page_Down:
            Select(std::min(here + page, static_cast<int>(m_rows.size()) - 1));
            return 1;
        case FL_Home:
            Select(0);
            return 1;
        case FL_End:
            Select(static_cast<int>(m_rows.size()) - 1);
            return 1;
        default:
            return 0;
        }
    }
    default:
        return Fl_Group::handle(event);
    }
}

}
