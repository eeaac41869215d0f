// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the windows: the Windows heights get the bitmap strikes of
// Wine's "MS Sans Serif".
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/testing/WindowEvents.h"

#include <FL/fl_draw.H>

namespace {

TEST(Fonts, WindowsHeightsGetTheStrikeOfTheirCharacterHeight)
{
    vcl::testing::open_display();
    struct Case {
        int height;
        bool bold;
        int cell_height; // fl_height of the strike chosen
        int descent;
    };
    Case const cases[] = {
        { -11, false, 13, 2 }, // 8 points
        { -13, false, 16, 3 }, // 10 points
        { -16, false, 20, 4 }, // 12 points
        { -16, true, 20, 4 },
        { -19, false, 20, 4 }, // no strike of its own: the largest below it
        { -9, false, 13, 2 },  // below every strike: the smallest
        { 13, false, 13, 2 },  // a positive height is the cell's
        { 17, false, 16, 3 },
    };
    for (Case const& c : cases) {
        vcl::FontSpec const font = vcl::MsSansSerif(c.height, c.bold);
        fl_font(font.face, font.size);
        EXPECT_EQ(fl_height(), c.cell_height) << "height " << c.height << " bold " << c.bold << " size " << font.size;
        EXPECT_EQ(fl_descent(), c.descent) << "height " << c.height << " bold " << c.bold;
    }
}

TEST(Fonts, TextMeasuresAsOnWindows)
{
    vcl::testing::open_display();
    // Widths that the windows were laid out with.
    struct Case {
        int height;
        char const* text;
        int width;
    };
    Case const cases[] = {
        { -11, "Version 1.0", 53 },
        { -13, "Start Up", 48 },
        { -13, "Shutting Down", 84 },
        { -13, "Switch Off", 57 },
    };
    for (Case const& c : cases) {
        vcl::FontSpec const font = vcl::MsSansSerif(c.height);
        fl_font(font.face, font.size);
        EXPECT_EQ(static_cast<int>(fl_width(c.text)), c.width) << '"' << c.text << "\" at height " << c.height;
    }
    vcl::FontSpec const regular = vcl::MsSansSerif(-16);
    vcl::FontSpec const bold = vcl::MsSansSerif(-16, true);
    fl_font(regular.face, regular.size);
    double const regular_width = fl_width("Quorvane");
    fl_font(bold.face, bold.size);
    EXPECT_GT(fl_width("Quorvane"), regular_width) << "bold draws no wider than regular";
}

}
