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

ListItem::ListItem(std::string name, FileIcon icon_shown, int indent_shown)
    : icon(icon_shown)
    , indent(indent_shown)
    , m_text(std::move(name))
{
    // Only a name with bytes past ASCII reads otherwise in UTF-8.
    for (char const byte : m_text) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            // m_text already holds the name, which set_shown() reads back from it. The loop has to
            // stop here, because set_shown() changes the string it is walking through.
            set_shown(win32::utf8_from_code_page(m_text));
            break;
        }
    }
}

// Looks for the first '\0': in "a", '\0', "b" the size is 3 and the end is 1, so the view starts
// at 2. Without one, the name itself is shown. The view points into m_text and lasts only until
// that changes.
std::string_view ListItem::shown() const
{
    std::size_t const end = std::char_traits<char>::length(m_text.c_str());
    return end == m_text.size() ? std::string_view(m_text) : std::string_view(m_text).substr(end + 1);
}

void ListItem::set_shown(std::string_view shown)
{
    // A copy, since name() is a view into m_text, which the next line overwrites.
    std::string const name(this->name());
    m_text = name;
    if (shown != name) {
        m_text.push_back('\0');
        m_text.append(shown);
    }
}

ListItem make_list_item(std::string name, FileIcon icon, int indent)
{
    return ListItem(std::move(name), icon, indent);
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
        // With no indent, text starts 2 + 16 + 4 = 22 pixels in, against 2 without a picture.
        text_x = icon_x + file_icon_size + gap_after_icon;
    }

    FontSpec const font = MsSansSerif(-11);
    fl_font(font.face, font.size);
    fl_color(selected ? colors::HighlightText : colors::WindowText);
    // Centres the font's height in the line: for a line of 16, a font of 13 and a descent of 3,
    // the baseline is 14 - 3 = 11 below y.
    int const baseline = y + (h + fl_height()) / 2 - fl_descent();
    std::string_view const shown = item.shown();
    fl_draw(shown.data(), static_cast<int>(shown.size()), text_x, baseline);

    if (focused)
        draw_focus_rect(x, y, w, h, background);
}

}
