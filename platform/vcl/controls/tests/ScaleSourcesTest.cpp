// SPDX-License-Identifier: GPL-3.0-or-later
// What the X display tells of the windows' scale: the desktop's Xft.dpi in
// the root window's resources, and the screen's size.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Scale.h"
#include "platform/vcl/controls/testing/WindowEvents.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <cstring>
#include <string>

namespace {

// Sets the root window's resources for a connection opened meanwhile, and
// puts back what was there.
class RootResources {
public:
    // Needs fl_display to be open already. The old text is saved before it is overwritten, for the
    // destructor to write back.
    explicit RootResources(char const* text)
    {
        m_atom = XInternAtom(fl_display, "RESOURCE_MANAGER", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* old = nullptr;
        // Xlib counts the length in 32-bit units, so 1 << 20 asks for up to 4 MiB.
        if (XGetWindowProperty(fl_display, root(), m_atom, 0, 1 << 20, False, XA_STRING, &type, &format, &count,
                &after, &old)
                == Success
            && old) {
            // A property may exist and be empty, so its presence is kept apart from its text. If
            // there was none, the destructor deletes the property instead of leaving an empty one.
            m_had = type == XA_STRING;
            m_old.assign(reinterpret_cast<char const*>(old), count);
            XFree(old);
        }
        XChangeProperty(fl_display, root(), m_atom, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<unsigned char const*>(text), static_cast<int>(std::strlen(text)));
        // Requests on different connections have no fixed order between them. Waiting for the
        // server here ensures that a display opened next sees the new text.
        XSync(fl_display, False);
    }
    ~RootResources()
    {
        if (m_had)
            XChangeProperty(fl_display, root(), m_atom, XA_STRING, 8, PropModeReplace,
                reinterpret_cast<unsigned char const*>(m_old.data()), static_cast<int>(m_old.size()));
        else
            XDeleteProperty(fl_display, root(), m_atom);
        // The same wait, so that a connection opened after the block reads the restored state.
        XSync(fl_display, False);
    }
    // A copy would put the old value back a second time.
    RootResources(RootResources const&) = delete;
    RootResources& operator=(RootResources const&) = delete;

private:
    static Window root() { return RootWindow(fl_display, DefaultScreen(fl_display)); }
    Atom m_atom = 0;
    bool m_had = false;
    std::string m_old;
};

TEST(ScaleSources, TheDesktopsXftDpiAndTheScreensSizeAreRead)
{
    vcl::testing::open_display();
    {
        RootResources resources("Xft.antialias:\t1\nXft.dpi:\t192\n");
        // Xlib fetches the resource text once, when a display is opened, so fl_display would still
        // hold the old one.
        Display* display = XOpenDisplay(DisplayString(fl_display));
        ASSERT_NE(display, nullptr);
        vcl::ScaleSources const sources = vcl::scale_sources(display);
        XCloseDisplay(display);
        EXPECT_EQ(sources.xft_dpi, 192.0);
        int const screen = DefaultScreen(fl_display);
        EXPECT_EQ(sources.screen_width, DisplayWidth(fl_display, screen));
        EXPECT_EQ(sources.screen_height, DisplayHeight(fl_display, screen));
        EXPECT_EQ(sources.screen_width_mm, DisplayWidthMM(fl_display, screen));
        // 192 / 96 gives 2. The screen size is a fixed one because a small test screen could limit
        // the result.
        EXPECT_EQ(vcl::choose_scale({ {}, {}, sources.xft_dpi, 2560, 1600, 0 }), 2);
    }
    Display* display = XOpenDisplay(DisplayString(fl_display));
    ASSERT_NE(display, nullptr);
    vcl::ScaleSources const without = vcl::scale_sources(display);
    XCloseDisplay(display);
    // The desktop may have any resolution of its own or none, so only the test's value is ruled
    // out.
    EXPECT_NE(without.xft_dpi, 192.0) << "the resources were not put back";
}

}
