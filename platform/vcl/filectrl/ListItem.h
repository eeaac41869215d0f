// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - one line of a file control: a name, its picture and its indent.
#pragma once

#include "platform/vcl/filectrl/FileIcons.h"

#include <string>

namespace vcl {

struct ListItem {
    std::string name; // in the code page, as the system gives it
    std::string shown; // the same in UTF-8, for the screen
    FileIcon icon = FileIcon::NoIcon;
    int indent = 0; // pixels before the picture
};

ListItem make_list_item(std::string name, FileIcon icon = FileIcon::NoIcon, int indent = 0);

// Draws a line in the window font, white or highlighted, with the dotted
// focus rectangle round it when it holds the caret of a focused control.
void draw_list_item(ListItem const& item, int x, int y, int w, int h, bool selected, bool focused);

}
