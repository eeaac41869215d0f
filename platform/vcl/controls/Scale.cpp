// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the whole-number scale the windows are shown at.
#include "platform/vcl/controls/Scale.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xresource.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vcl {

namespace {

// The density the windows are laid out for.
constexpr double LayoutDpi = 96.0;
// The smallest screen a scale is chosen for by density: a window of this size
// must fit.
constexpr int FittingWidth = 640;
constexpr int FittingHeight = 480;

std::optional<int> whole_scale(std::optional<std::string> const& text)
{
    if (!text)
        return std::nullopt;
    int value = 0;
    char const* const end = text->data() + text->size();
    auto const [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > MaximumScale)
        return std::nullopt;
    return value;
}

std::optional<std::string> variable(char const* name)
{
    char const* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

int g_scale = 0; // 0 until chosen

}

ScaleSources scale_sources(Display* display)
{
    ScaleSources sources;
    sources.quorvane_scale = variable("QUORVANE_SCALE");
    sources.gdk_scale = variable("GDK_SCALE");
    if (display) {
        sources.xft_dpi = xft_dpi_of_resources(XResourceManagerString(display));
        int const screen = DefaultScreen(display);
        sources.screen_width = DisplayWidth(display, screen);
        sources.screen_height = DisplayHeight(display, screen);
        sources.screen_width_mm = DisplayWidthMM(display, screen);
    }
    return sources;
}

int choose_scale(ScaleSources const& sources, std::string* capped)
{
    // The largest scale at which the windows fit the screen, when its size
    // is known.
    int fitting = MaximumScale;
    if (sources.screen_width > 0 && sources.screen_height > 0)
        fitting = std::max(1, std::min(sources.screen_width / FittingWidth, sources.screen_height / FittingHeight));
    char const* name = "QUORVANE_SCALE";
    std::optional<int> asked = whole_scale(sources.quorvane_scale);
    if (!asked) {
        name = "GDK_SCALE";
        asked = whole_scale(sources.gdk_scale);
    }
    if (asked) {
        if (*asked <= fitting)
            return *asked;
        if (capped)
            *capped = std::string(name) + "=" + std::to_string(*asked) + " would put the windows off the "
                + std::to_string(sources.screen_width) + " x " + std::to_string(sources.screen_height)
                + " screen; they are shown at scale " + std::to_string(fitting);
        return fitting;
    }
    double dpi = LayoutDpi;
    if (sources.xft_dpi && *sources.xft_dpi > 0)
        dpi = *sources.xft_dpi;
    else if (sources.screen_width_mm > 0 && sources.screen_width > 0)
        dpi = sources.screen_width * 25.4 / sources.screen_width_mm;
    int scale = static_cast<int>(std::floor(dpi / LayoutDpi + 0.5));
    // A screen too small for the windows at that scale gets a smaller one.
    if (sources.screen_width > 0 && sources.screen_height > 0)
        scale = std::min({ scale, sources.screen_width / FittingWidth, sources.screen_height / FittingHeight });
    return std::clamp(scale, 1, MaximumScale);
}

std::optional<double> xft_dpi_of_resources(char const* resources)
{
    if (!resources)
        return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database)
        return std::nullopt;
    std::optional<double> dpi;
    char* type = nullptr;
    XrmValue value {};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        double const number = std::strtod(value.addr, &end);
        if (end != value.addr && number > 0)
            dpi = number;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int Scale()
{
    if (g_scale > 0)
        return g_scale;
    std::string capped;
    int const scale = choose_scale(scale_sources(fl_display), &capped);
    // Without a display only the variables count; ask again once it is open.
    if (fl_display) {
        g_scale = scale;
        if (!capped.empty())
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, capped.c_str());
    }
    return scale;
}

void SetScale(int scale)
{
    g_scale = std::clamp(scale, 1, MaximumScale);
}

}
