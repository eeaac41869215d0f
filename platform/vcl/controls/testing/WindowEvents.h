// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - user input for window tests, sent through FLTK's own event
// handling (Fl::handle) as the X server's events are, so that every widget
// on the way sees the event as it would from a real mouse or keyboard. The
// points of a window are given in its layout: on a scaled window they are
// sent at the middle of the square of pixels that shows them, as the server
// would give them. The real_ functions go through the X server itself
// (XTEST) at a window's own pixels.
#pragma once

#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <vector>

namespace vcl::testing {

// Opens the X display for FLTK, when it is not open yet; whether there is
// one. Window tests need one (the test command starts Xvfb when there is
// none).
bool display_available();

// Opens the display for FLTK; fails the calling test when there is none.
void open_display();

// Press and release of the left button at the middle of a control.
void click(Fl_Widget& control);
// Two clicks in a row, as FLTK counts a double-click.
void double_click(Fl_Widget& control);
// Press and release of the left button at a point of a window; done twice,
// as FLTK counts a double-click, when `double_click` is set.
void click_at(Fl_Window& window, int x, int y, bool double_click = false);
// Press at the middle of a control and release at a point of its window.
void press_and_release_at(Fl_Widget& control, int window_x, int window_y);

// A key pressed and released in a window, with the modifier state given
// (FL_ALT, FL_SHIFT, ...). Letters are given in lower case.
void press_key(Fl_Window& window, int key, int state = 0);

// Press and release of the left button at a pixel of a shown window, as
// the X server makes them when the user clicks there; twice in a row, as a
// double-click, when `double_click` is set. Returns once FLTK has handled
// them.
void real_click_at_pixel(Fl_Window& window, int x, int y, bool double_click = false);
// A key pressed and released through the X server, with the pointer over
// the window (so that a server with no window manager gives it the key);
// `keysym` is X's name of the key (XK_Tab, XK_space). Returns once FLTK has
// handled it.
void real_key(Fl_Window& window, unsigned long keysym);
// The place of a control on the screen's pixels of its window: its layout
// place times the window's scale (left, top, width, height).
struct PixelBox {
    int x, y, w, h;
};
PixelBox pixel_box(Fl_Widget const& control);

// What the server shows of a window, RGB, w() by h() pixels.
std::vector<unsigned char> capture(Fl_Window& window);

// Unmaps a shown window on the server, as a window manager does when it
// minimises it.
void unmap_as_window_manager(Fl_Window& window);
// Whether the server shows the window now.
bool mapped_on_server(Fl_Window& window);

// Lets FLTK handle what is pending and draw.
void settle();

// Runs an action inside the next modal loop: as soon as a modal window
// other than the present one is showing, `action` runs with it. When none
// shows within the time given, the test fails and the newest window is
// hidden, so that a loop waiting on it ends.
class InsideModal {
public:
    explicit InsideModal(std::function<void(Fl_Window&)> action, double seconds = 10);
    ~InsideModal();
    InsideModal(InsideModal const&) = delete;
    InsideModal& operator=(InsideModal const&) = delete;

    bool Ran() const { return m_ran; }

private:
    static void poll(void* self);

    std::function<void(Fl_Window&)> m_action;
    Fl_Window* m_present_modal;
    double m_seconds_left;
    bool m_ran = false;
    bool m_waiting = true;
};

}
