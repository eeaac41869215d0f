// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - captions with an access letter: "E&xit" shows "Exit" with the
// x underlined, and Alt+X chooses it; "&&" shows a single "&".
#pragma once

#include <string>

namespace vcl {

struct AccelText {
    std::string shown;           // the caption without its markers
    std::size_t underline = npos; // byte offset of the access letter in `shown`
    static constexpr std::size_t npos = std::string::npos;

    explicit AccelText(std::string const& caption);

    // The access letter in lower case, or 0 when there is none.
    char letter() const;

    // Width in pixels in the current font (fl_font).
    int width() const;
    // Draws the caption with its baseline at y, in the current font and
    // colour, the access letter underlined.
    void draw(int x, int y) const;
};

}
