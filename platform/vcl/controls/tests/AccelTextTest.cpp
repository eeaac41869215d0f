// SPDX-License-Identifier: GPL-3.0-or-later
// Captions with access letters, as the menu bar and buttons show them.
#include "platform/vcl/controls/AccelText.h"

#include <gtest/gtest.h>

namespace {

// Checks how a caption splits into shown text and an access letter, one row per caption. The
// underline is an index into the shown text: in "&&&Save" the first two signs become one "&" and
// the third marks the S, at index 1. Captions without a marker expect npos and letter 0.
TEST(AccelText, MarkerIsDroppedAndItsLetterUnderlined)
{
    struct Case {
        char const* caption;
        char const* shown;
        std::size_t underline;
        char letter;
    };
    constexpr std::size_t none = vcl::AccelText::npos;
    Case const cases[] = {
        { "E&xit", "Exit", 1, 'x' },
        { "&About", "About", 0, 'a' },
        { "&Help", "Help", 0, 'h' },
        { "Tom && Jerry", "Tom & Jerry", none, 0 },
        { "&&&Save", "&Save", 1, 's' },
        { "A&b&c", "Abc", 1, 'b' }, // the first marker counts
        { "Plain", "Plain", none, 0 },
        { "End&", "End&", none, 0 },
    };
    for (Case const& c : cases) {
        vcl::AccelText const text(c.caption);
        EXPECT_EQ(text.shown, c.shown) << "caption " << c.caption;
        EXPECT_EQ(text.underline, c.underline) << "caption " << c.caption;
        EXPECT_EQ(text.letter(), c.letter) << "caption " << c.caption;
    }
}

}
