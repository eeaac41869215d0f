// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the whole-number scale the windows are shown at.
//
// The windows are laid out in the pixels of a 96-dpi screen. On a screen of
// high density every window is shown that many times larger (1, 2, 3...),
// each of its pixels a square of whole pixels, so that the classic look and
// its bitmap font stay sharp. The scale comes from, in this order:
// QUORVANE_SCALE, GDK_SCALE (the desktop's own whole-number scale), the
// desktop's font resolution Xft.dpi, and the screen's size in millimetres;
// from the last two, 2 from about 144 dpi, 3 from about 240, and never so
// large that a window of 640 by 480 at that scale no longer fits the screen.
#pragma once

#include <optional>
#include <string>

struct _XDisplay; // Xlib's Display

namespace vcl {

// The largest scale a variable may ask for.
inline constexpr int MaximumScale = 4;

// What the scale is chosen from.
struct ScaleSources {
    std::optional<std::string> quorvane_scale; // QUORVANE_SCALE, when set
    std::optional<std::string> gdk_scale;      // GDK_SCALE, when set
    std::optional<double> xft_dpi;             // the Xft.dpi resource, when set
    int screen_width = 0;                      // pixels
    int screen_height = 0;
    int screen_width_mm = 0;                   // 0 when the server does not say
};

// The scale for these sources. A variable that is not a whole number from 1
// to MaximumScale is passed over. A variable's scale at which a window of
// 640 by 480 would not fit the screen is lowered as the screen's own is,
// with a sentence that says so in `capped` when given.
int choose_scale(ScaleSources const& sources, std::string* capped = nullptr);

// What a display tells of the scale: the Xft.dpi of its resources (as they
// stood when the connection was opened) and its first screen's size, with
// the variables of this process.
ScaleSources scale_sources(_XDisplay* display);

// The value of Xft.dpi in the text of the X resources (the root window's
// RESOURCE_MANAGER), or nothing when it is not there or not a number.
std::optional<double> xft_dpi_of_resources(char const* resources);

// The scale of this run: chosen once, from the environment and the display
// that is open, the first time it is asked for with a display open; a
// variable's scale lowered to fit the screen is said on standard error.
int Scale();

// Sets the scale of this run, for the windows created from now on.
void SetScale(int scale);

}
