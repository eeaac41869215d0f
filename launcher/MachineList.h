// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the list of machines of the picker: one row a
// machine, with a small picture of its start-up screen, its name, and its
// emulator, label and disk.
//
// A list box of the classic look: a sunken white field, the selected row
// in the highlight colour, the dotted focus rectangle round it while the
// list has the focus, a scroll bar when the rows do not all fit. Up, Down,
// Page Up, Page Down, Home and End move the selection; a double-click on a
// row raises OnOpen; Enter is the form's (its default button's). On a
// scaled window the pictures are drawn again at the window's own pixels.
#pragma once

#include "platform/vcl/controls/ScaledWindow.h"
#include "platform/vcl/graphics/Picture.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>

#include <functional>
#include <string>
#include <vector>

namespace launcher {

struct MachineRow {
    std::string name;    // UTF-8
    std::string details; // UTF-8: the emulator, the label
    std::string path;    // UTF-8, the third line
    vcl::TPicture picture; // empty when the machine has no screen to show
};

class MachineList : public Fl_Group, public vcl::SharpControl {
public:
    // Height of a row and size of its picture, in the layout's pixels: the
    // 320 x 400 screen at an eighth.
    static constexpr int RowHeight = 56;
    static constexpr int PictureWidth = 40;
    static constexpr int PictureHeight = 50;

    MachineList(int x, int y, int w, int h);

    void SetRows(std::vector<MachineRow> rows);
    std::vector<MachineRow> const& Rows() const { return m_rows; }
    int Selected() const { return m_selected; }
    void Select(int index);
    int Top() const { return m_top; }

    // Where a row's picture is drawn, in the layout (x, y, w, h); for tests.
    struct Box {
        int x, y, w, h;
    };
    Box PictureBox(int index) const;

    std::function<void()> OnOpen;

    void draw() override;
    void draw_sharp(int scale) override;
    int handle(int event) override;

private:
    static void scrolled(Fl_Widget* scrollbar, void* list);
    int list_x() const;
    int list_y() const;
    int list_w() const;
    int list_h() const;
    int full_rows() const;
    int row_at(int y) const;
    void set_top(int top);
    void update_scrollbar();
    void draw_pictures(int scale);

    std::vector<MachineRow> m_rows;
    int m_selected = -1;
    int m_top = 0;
    Fl_Scrollbar* m_scrollbar;
};

}
