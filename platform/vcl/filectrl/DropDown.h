// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the list that drops down under a combo box.
//
// A borderless window just below its owner (above it when the screen ends
// first), as wide as the owner and at most eight lines high, holding the
// owner's lines with the current one highlighted. While it is open it has
// the mouse and the keyboard: the highlight follows the mouse and the arrow
// keys, a click, Enter, F4 or Alt+Up picks the highlighted line, and Esc or
// a click anywhere else closes it without a pick. It deletes itself when
// closed. It is shown at the run's scale, as the forms are.
#pragma once

#include "platform/vcl/controls/ScaledWindow.h"
#include "platform/vcl/filectrl/ListItem.h"

#include <functional>
#include <vector>

namespace vcl {

class DropDownList;

class DropDown : public ScaledWindow {
public:
    // Opens at once. `on_close` is given the picked line, or -1.
    DropDown(Fl_Widget& owner, std::vector<ListItem> items, int selected, int item_height,
        std::function<void(int)> on_close);

    int handle(int event) override;

    // Closes as if the user had picked `index` (-1 for no pick).
    void close(int index);

private:
    bool inside() const;

    Fl_Widget& m_owner;
    DropDownList* m_list;
    std::function<void(int)> m_on_close;
    bool m_scrolling = false; // the button went down on the scroll bar
    bool m_closed = false;
};

}
