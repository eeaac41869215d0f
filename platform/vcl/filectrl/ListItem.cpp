// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - one line of a file control.
#include "platform/vcl/filectrl/ListItem.h"

#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/filectrl/ControlLook.h"
#include "platform/win32/rules/CodePage.h"

#include <FL/fl_draw.H>

namespace vcl {

namespace {

// Text starts this far after a picture, or from the left of a line without one.
constexpr int gap_after_icon = 4;
constexpr int margin_without_icon = 2;

}

ListItem make_list_item(std::string name, FileIcon icon, int indent)
{
    std::string shown = win32::utf8_from_code_page(name);
    return { std::move(name), std::move(shown), icon, indent };
}

void draw_list_item(ListItem const& item, int x, int y, int w, int h, bool selected, bool focused)
{
    Fl_Color const background = selected ? colors::Highlight : colors::Window;
    fl_color(background);
    fl_rectf(x, y, w, h);

    int text_x = x + margin_without_icon + item.indent;
    if (item.icon != FileIcon::NoIcon) {
        int const icon_x = x + item.indent + 2;
        draw_file_icon(item.icon, icon_x, y + (h - file_icon_size) / 2);
        text_x = icon_x + file_icon_size + gap_after_icon;
    }

    FontSpec const font = MsSansSerif(-11);
    fl_font(font.face, font.size);
    fl_color(selected ? colors::HighlightText : colors::WindowText);
    int const baseline = y + (h + fl_height()) / 2 - fl_descent();
    fl_draw(item.shown.c_str(), static_cast<int>(item.shown.size()), text_x, baseline);

    if (focused)
        draw_focus_rect(x, y, w, h, background);
}

}
