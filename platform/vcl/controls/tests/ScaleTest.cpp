// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-number scale of the windows, from the variables, the desktop's
// font resolution and the screen's size.
#include "platform/vcl/controls/Scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vcl::choose_scale;
using vcl::ScaleSources;

// The rows pin three rules together: which source wins, how a resolution rounds to a whole scale,
// and how far the screen's size then limits the result.
TEST(Scale, ChosenFromTheVariablesThenTheResolutionThenTheScreensSize)
{
    // A laptop screen of 2560 x 1600 pixels, 13.3 inches across: 227 dpi.
    ScaleSources const laptop { {}, {}, {}, 2560, 1600, 286 };
    // The braces below fill ScaleSources by position: QUORVANE_SCALE, GDK_SCALE, Xft.dpi, then the
    // screen's width and height in pixels and its width in millimetres.
    struct Case {
        char const* what;
        ScaleSources sources;
        int scale;
    };
    // Takes the sources by value, so each row changes its own copy and `laptop` stays the same for
    // the rows after it.
    auto with = [](ScaleSources sources, auto change) {
        change(sources);
        return sources;
    };
    // A resolution is divided by 96 and rounded: 143 / 96 is 1.49 and gives 1, 144 / 96 is 1.5 and
    // gives 2. A scale too large for the screen is lowered, even one from a variable, but a size
    // of 0 x 0 sets no limit. The value "9" is passed over, not lowered: this screen has room for
    // 3, yet the row expects the 2 that its 227 dpi gives.
    Case const cases[] = {
        { "nothing known", {}, 1 },
        { "a 96-dpi screen", { {}, {}, {}, 1920, 1080, 508 }, 1 },
        { "the laptop's size", laptop, 2 },
        { "Xft.dpi 192 on a screen that says 96",
            { {}, {}, 192.0, 2560, 1600, 677 }, 2 },
        { "Xft.dpi 143", with(laptop, [](auto& s) { s.xft_dpi = 143.0; }), 1 },
        { "Xft.dpi 144", with(laptop, [](auto& s) { s.xft_dpi = 144.0; }), 2 },
        { "Xft.dpi 288 on a 4K screen", { {}, {}, 288.0, 3840, 2160, 0 }, 3 },
        { "Xft.dpi 288 on a screen too small for 3", { {}, {}, 288.0, 1920, 1200, 0 }, 2 },
        { "GDK_SCALE", with(laptop, [](auto& s) { s.gdk_scale = "3"; }), 3 },
        { "GDK_SCALE over Xft.dpi", { {}, std::string("1"), 192.0, 2560, 1600, 286 }, 1 },
        { "QUORVANE_SCALE over GDK_SCALE", { std::string("2"), std::string("1"), {}, 2560, 1600, 286 }, 2 },
        { "QUORVANE_SCALE on a small screen", { std::string("3"), {}, {}, 1024, 768, 270 }, 1 },
        { "QUORVANE_SCALE 3 on 1280 x 1024", { std::string("3"), {}, {}, 1280, 1024, 338 }, 2 },
        { "QUORVANE_SCALE 2 on 1280 x 1024", { std::string("2"), {}, {}, 1280, 1024, 338 }, 2 },
        { "GDK_SCALE 2 on 1366 x 768", { {}, std::string("2"), {}, 1366, 768, 344 }, 1 },
        { "QUORVANE_SCALE 4 with the screen's size unknown", { std::string("4"), {}, {}, 0, 0, 0 }, 4 },
        { "QUORVANE_SCALE not a number", with(laptop, [](auto& s) { s.quorvane_scale = "big"; }), 2 },
        { "QUORVANE_SCALE 1.5", with(laptop, [](auto& s) { s.quorvane_scale = "1.5"; }), 2 },
        { "QUORVANE_SCALE 0", with(laptop, [](auto& s) { s.quorvane_scale = "0"; }), 2 },
        { "QUORVANE_SCALE too large", with(laptop, [](auto& s) { s.quorvane_scale = "9"; }), 2 },
        { "QUORVANE_SCALE empty, GDK_SCALE 1", with(laptop, [](auto& s) {
              s.quorvane_scale = "";
              // The laptop's size alone would give 2, so the expected 1 can only come from
              // GDK_SCALE.
              s.gdk_scale = "1";
          }),
            1 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(choose_scale(c.sources), c.scale) << c.what;
}

TEST(Scale, AVariablesScaleLoweredToFitTheScreenIsSaid)
{
    std::string capped;
    // The message names the variable that asked, its value, the screen and the scale used instead.
    EXPECT_EQ(choose_scale({ {}, std::string("3"), {}, 1280, 1024, 338 }, &capped), 2);
    EXPECT_EQ(capped, "GDK_SCALE=3 would put the windows off the 1280 x 1024 screen; they are shown at scale 2");
    // Emptied so that text left from the first call can't be taken for a message of the second,
    // whose scale of 2 fits the same screen.
    capped.clear();
    EXPECT_EQ(choose_scale({ std::string("2"), {}, {}, 1280, 1024, 338 }, &capped), 2);
    EXPECT_EQ(capped, "");
}

TEST(Scale, XftDpiIsReadFromTheResourceText)
{
    struct Case {
        char const* resources;
        std::optional<double> dpi;
    };
    // The entry may stand between others, have a tab or a space after its colon, or be the
    // wildcard "*dpi". A value that is no number counts as no entry, and so does a null text.
    Case const cases[] = {
        { "Xft.dpi:\t192\n", 192.0 },
        { "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0 },
        { "Xft.dpi: 120.5\n", 120.5 },
        { "*dpi: 192\n", 192.0 },
        { "Xft.antialias:\t1\n", std::nullopt },
        { "Xft.dpi:\tlarge\n", std::nullopt },
        { "", std::nullopt },
        { nullptr, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(vcl::xft_dpi_of_resources(c.resources), c.dpi) << (c.resources ? c.resources : "(none)");
}

}
