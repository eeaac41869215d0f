// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a window manager of the tests' own.
#include "platform/vcl/controls/testing/WindowManagerStandIn.h"

#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace vcl::testing {

namespace {

Display* display_of(void* display)
{
    return static_cast<Display*>(display);
}

std::vector<long> motif_hints(Display* display, Window window)
{
    Atom const property = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<long> hints;
    if (XGetWindowProperty(display, window, property, 0, 5, False, AnyPropertyType, &type, &format, &count,
            &left, &data)
            == Success
        && data != nullptr) {
        if (format == 32) {
            auto const* values = reinterpret_cast<long const*>(data);
            hints.assign(values, values + count);
        }
        XFree(data);
    }
    return hints;
}

// A window may be destroyed between its map request and the answer, as a
// modal window closed at once is: the answer's error is then no error of
// the test's. Every other error goes to the handler that was there before.
Display* stand_in_display = nullptr;
XErrorHandler previous_handler = nullptr;

int ignore_vanished_windows(Display* display, XErrorEvent* error)
{
    if (display == stand_in_display && error->error_code == BadWindow)
        return 0;
    return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}

WindowManagerStandIn::WindowManagerStandIn()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    Window const root = DefaultRootWindow(display);
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, root, &attributes);
    // Only one client at a time may take the root's map requests.
    if (attributes.all_event_masks & SubstructureRedirectMask) {
        XCloseDisplay(display);
        return;
    }
    if (::pipe(m_wake) != 0) {
        XCloseDisplay(display);
        return;
    }
    XSelectInput(display, root, SubstructureRedirectMask);
    XSync(display, False);
    stand_in_display = display;
    previous_handler = XSetErrorHandler(ignore_vanished_windows);
    m_display = display;
    m_thread = std::thread([this] { run(); });
}

WindowManagerStandIn::~WindowManagerStandIn()
{
    if (!m_display)
        return;
    m_stop = true;
    char const wake = 0;
    [[maybe_unused]] auto const written = ::write(m_wake[1], &wake, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    // Closing the connection gives the root's map requests back.
    XCloseDisplay(display_of(m_display));
    XSetErrorHandler(previous_handler);
    stand_in_display = nullptr;
}

void WindowManagerStandIn::run()
{
    Display* display = display_of(m_display);
    // It answers a map request as soon as it comes, as a window manager
    // waiting on its connection does.
    pollfd waits[2] = { { ConnectionNumber(display), POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
    while (!m_stop) {
        if (XPending(display) == 0) {
            ::poll(waits, 2, -1);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            Window const window = event.xmaprequest.window;
            std::vector<long> hints = motif_hints(display, window);
            {
                std::lock_guard lock(m_mutex);
                m_hints[window] = std::move(hints);
            }
            XMapWindow(display, window);
            XFlush(display);
        } else if (event.type == ConfigureRequest) {
            XConfigureRequestEvent const& request = event.xconfigurerequest;
            XWindowChanges changes {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            changes.sibling = request.above;
            changes.stack_mode = request.detail;
            XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
            XFlush(display);
        }
    }
}

std::optional<std::vector<long>> WindowManagerStandIn::HintsAtMapRequest(unsigned long window, double seconds) const
{
    // The program's own requests, the map request among them, may still
    // wait in its connection's buffer: FLTK sends them when its loop next
    // waits, and this wait holds the loop.
    if (fl_display)
        XFlush(fl_display);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        {
            std::lock_guard lock(m_mutex);
            if (auto const found = m_hints.find(window); found != m_hints.end())
                return found->second;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

}
