// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/controls/MessageLayout.h"

#include "platform/vcl/controls/Fonts.h"

#include <FL/fl_draw.H>

namespace vcl::message_layout {

// Selects the font on every call, as fl_width measures in FLTK's current font, which other drawing
// changes.
int text_width(std::string const& text)
{
    FontSpec const font = MsSansSerif(-11);
    fl_font(font.face, font.size);
    return static_cast<int>(fl_width(text.c_str(), static_cast<int>(text.size())));
}

int text_height()
{
    FontSpec const font = MsSansSerif(-11);
    fl_font(font.face, font.size);
    return fl_height();
}

std::vector<std::string> wrapped_lines(std::string const& text, int width)
{
    // A line break in the text (a report's details, one a line) starts a
    // new line; each piece is wrapped on its own.
    if (std::size_t const newline = text.find('\n'); newline != std::string::npos) {
        // The first piece has no break left, so only the rest recurses further. An empty piece
        // gives no line: "a\n\nb" comes back as "a" and "b".
        std::vector<std::string> lines = wrapped_lines(text.substr(0, newline), width);
        std::vector<std::string> const rest = wrapped_lines(text.substr(newline + 1), width);
        lines.insert(lines.end(), rest.begin(), rest.end());
        return lines;
    }
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string const word = text.substr(start, end - start);
        // After the last word this is size() + 1, which ends the loop.
        start = end + 1;
        // A second space in a row makes an empty word, which keeps that space in the line; spaces
        // before a line's first word are dropped.
        std::string const longer = line.empty() ? word : line + " " + word;
        // A word wider than `width` is not split: the test for an empty line lets it stand on a
        // line of its own, with no empty line pushed before it.
        if (!line.empty() && text_width(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

}
