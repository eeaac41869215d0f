// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - one line of a file control: a name, its picture and its indent.
#pragma once

#include "platform/vcl/filectrl/FileIcons.h"

#include <string>
#include <string_view>

namespace vcl {

class ListItem {
public:
    ListItem() = default;
    // A line showing `name` (in the code page) in UTF-8.
    ListItem(std::string name, FileIcon icon, int indent);

    // In the code page, as the system gives it.
    std::string_view name() const { return m_text.c_str(); }
    // What the screen shows, in UTF-8.
    std::string_view shown() const;
    void set_shown(std::string_view shown);

    FileIcon icon = FileIcon::NoIcon;
    int indent = 0; // pixels before the picture

private:
    // The name and, where the screen shows other bytes (a name that is not
    // ASCII, a caption), a '\0' and those: a file list of many short names
    // holds each in the string itself.
    std::string m_text;
};

ListItem make_list_item(std::string name, FileIcon icon = FileIcon::NoIcon, int indent = 0);

// Draws a line in the window font, white or highlighted, with the dotted
// focus rectangle round it when it holds the caret of a focused control.
void draw_list_item(ListItem const& item, int x, int y, int w, int h, bool selected, bool focused);

}
