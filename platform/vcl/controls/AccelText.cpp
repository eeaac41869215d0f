// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - captions with an access letter.
#include "platform/vcl/controls/AccelText.h"

#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <cctype>

namespace vcl {

// Drops each "&" that has a byte after it and keeps that byte, so "&&" leaves one "&" and a
// trailing "&" stays. Only the first marked letter sets `underline`: for "E&xit", `shown` holds
// "E" at that point, giving offset 1.
AccelText::AccelText(std::string const& caption)
{
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && underline == npos)
                underline = shown.size();
        }
        shown += caption[i];
    }
}

char AccelText::letter() const
{
    if (underline == npos)
        return 0;
    // tolower needs an unsigned value; a negative char would be out of its range.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(shown[underline])));
}

int AccelText::width() const
{
    return static_cast<int>(fl_width(shown.c_str(), static_cast<int>(shown.size())));
}

void AccelText::draw(int x, int y) const
{
    fl_draw(shown.c_str(), static_cast<int>(shown.size()), x, y);
    if (underline == npos)
        return;
    auto const before = static_cast<int>(fl_width(shown.c_str(), static_cast<int>(underline)));
    int const length = fl_utf8len1(shown[underline]);
    // Measures the whole UTF-8 character, since `underline` marks only its first byte.
    auto const letter_width = static_cast<int>(fl_width(shown.c_str() + underline, length > 0 ? length : 1));
    fl_xyline(x + before, y + 1, x + before + letter_width - 1);
}

}
