// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - user input for window tests.
#include "platform/vcl/controls/testing/WindowEvents.h"

#include "platform/vcl/controls/ScaledWindow.h"
#include "platform/vcl/controls/ToolkitOptions.h"

// Google Test before X11, whose macros (None, Bool) it would trip over.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace vcl::testing {

namespace {

// Sends mouse and key input to windows under test by two routes and reads back what the server
// shows. One route fills FLTK's static event fields and calls Fl::handle, so the input has been
// handled when the call returns. The other asks the X server for XTEST events on FLTK's connection
// and then runs the loop to collect them, which needs fl_display open and the window shown.
// InsideModal serves tests that are themselves held in a modal loop: an FLTK timeout polls for the
// window and runs the test's action there.
constexpr double PollInterval = 0.01;

// FLTK may change the text of a key event in place, so it lives here.
char g_key_text[8];

// A window is its own target, with its middle in its own coordinates. Any other control must lie
// in a window, and its middle is given in that window: a control at 8, 8 sized 75 by 23 gives 45,
// 19.
Fl_Window& top_window_of(Fl_Widget& control, int& x, int& y)
{
    Fl_Window* window = control.as_window() ? control.as_window() : control.window();
    x = control.as_window() ? control.w() / 2 : control.x() + control.w() / 2;
    y = control.as_window() ? control.h() / 2 : control.y() + control.h() / 2;
    return *window;
}

void send_mouse(Fl_Window& window, int event, int x, int y, int clicks)
{
    // At scale 2 the layout point 10 becomes pixel 21, inside the square of pixels 20 and 21; at
    // scale 1 it stays 10.
    int const scale = scale_of(window);
    Fl::e_x = x * scale + scale / 2;
    Fl::e_y = y * scale + scale / 2;
    Fl::e_x_root = window.x_root() + Fl::e_x;
    Fl::e_y_root = window.y_root() + Fl::e_y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    // Only the press carries the button bit; moves, drags and releases go out with an empty state.
    Fl::e_state = event == FL_PUSH ? FL_BUTTON1 : 0;
    // FLTK counts the clicks beyond the first, so 0 is a single click and 1 a double-click.
    Fl::e_clicks = clicks;
    Fl::e_is_click = 1;
    Fl::handle(event, &window);
}

void click_with(Fl_Widget& control, int clicks)
{
    int x = 0, y = 0;
    Fl_Window& window = top_window_of(control, x, y);
    send_mouse(window, FL_MOVE, x, y, clicks);
    send_mouse(window, FL_PUSH, x, y, clicks);
    send_mouse(window, FL_RELEASE, x, y, clicks);
}

// Sleeps 100 ms after each of up to 50 refusals, about five seconds in all, before it gives null.
// An unset or empty DISPLAY gives null at once.
Display* connect_to_display()
{
    char const* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    // A server busy with many test processes starting at once may refuse a
    // connection for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* display = XOpenDisplay(name))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

}

bool display_available()
{
    // A test writes no preference files of FLTK's either.
    KeepToolkitOptionsInMemory();
    if (fl_display)
        return true;
    // FLTK ends the program when it fails to open a display itself, so the connection is made
    // here, where failure can be returned, and then handed over.
    Display* display = connect_to_display();
    if (!display)
        return false;
    // The connection is FLTK's from now on.
    fl_open_display(display);
    return true;
}

void open_display()
{
    // ASSERT_TRUE leaves only this function; when a fixture's SetUp calls it, the failure keeps
    // the test body from running.
    ASSERT_TRUE(display_available()) << "window tests need an X display; set DISPLAY (the test command starts Xvfb)";
}

void click(Fl_Widget& control)
{
    click_with(control, 0);
}

void double_click(Fl_Widget& control)
{
    click_with(control, 0);
    click_with(control, 1);
}

void click_at(Fl_Window& window, int x, int y, bool double_click)
{
    for (int clicks = 0; clicks <= (double_click ? 1 : 0); ++clicks) {
        send_mouse(window, FL_MOVE, x, y, clicks);
        send_mouse(window, FL_PUSH, x, y, clicks);
        send_mouse(window, FL_RELEASE, x, y, clicks);
    }
}

// FLTK sends the drag and the release to the widget that took the press, even when the point lies
// outside it.
void press_and_release_at(Fl_Widget& control, int window_x, int window_y)
{
    int x = 0, y = 0;
    Fl_Window& window = top_window_of(control, x, y);
    send_mouse(window, FL_MOVE, x, y, 0);
    send_mouse(window, FL_PUSH, x, y, 0);
    send_mouse(window, FL_DRAG, window_x, window_y, 0);
    send_mouse(window, FL_RELEASE, window_x, window_y, 0);
}

void press_key(Fl_Window& window, int key, int state)
{
    // A key without text, such as an arrow, keeps the empty string and is sent with length 0; 'a'
    // is sent as "a" with length 1.
    g_key_text[0] = '\0';
    if (key == FL_Enter || key == FL_KP_Enter)
        g_key_text[0] = '\r';
    else if (key == FL_Escape)
        g_key_text[0] = '\033';
    else if (key == FL_Tab)
        g_key_text[0] = '\t';
    else if (key < 0x80 && std::isprint(key))
        g_key_text[0] = static_cast<char>(key);
    g_key_text[1] = '\0';
    Fl::e_keysym = key;
    Fl::e_original_keysym = key;
    Fl::e_state = state;
    Fl::e_text = g_key_text;
    Fl::e_length = g_key_text[0] ? 1 : 0;
    Fl::e_clicks = 0;
    Fl::handle(FL_KEYDOWN, &window);
    // Handling the press may have changed the text fields, so they are set again for the release.
    Fl::e_text = g_key_text;
    Fl::e_length = g_key_text[0] ? 1 : 0;
    Fl::handle(FL_KEYUP, &window);
}

namespace {

void move_pointer_to(Fl_Window& window, int x, int y)
{
    int root_x = 0, root_y = 0;
    Window child = 0;
    // XTEST moves the pointer in root coordinates, so the server translates the pixel first,
    // wherever the window now stands.
    XTranslateCoordinates(fl_display, fl_xid(&window), RootWindow(fl_display, fl_screen), x, y, &root_x, &root_y,
        &child);
    XTestFakeMotionEvent(fl_display, fl_screen, root_x, root_y, CurrentTime);
}

// The server's events come back on FLTK's connection.
void handle_servers_events()
{
    XSync(fl_display, False);
    // Handling one event can cause others, so the loop turns 20 times, waiting at most 0.2 seconds
    // in total.
    for (int i = 0; i < 20; ++i) {
        Fl::wait(0.01);
        XSync(fl_display, False);
    }
    settle();
}

}

void real_click_at_pixel(Fl_Window& window, int x, int y, bool double_click)
{
    move_pointer_to(window, x, y);
    for (int click = 0; click < (double_click ? 2 : 1); ++click) {
        XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    }
    handle_servers_events();
}

void real_key(Fl_Window& window, unsigned long keysym)
{
    move_pointer_to(window, window.w() / 2, window.h() - 2);
    // XTEST presses key codes, not keysyms. No modifier is held with it, so a keysym that needs
    // Shift arrives as the key's unshifted one.
    KeyCode const code = XKeysymToKeycode(fl_display, keysym);
    XTestFakeKeyEvent(fl_display, code, True, CurrentTime);
    XTestFakeKeyEvent(fl_display, code, False, CurrentTime);
    handle_servers_events();
}

PixelBox pixel_box(Fl_Widget const& control)
{
    int const scale = scale_of(control);
    // A top-level window's own size is in pixels already and is not scaled. At scale 2 a control
    // at 8, 8 sized 75 by 23 gives 16, 16, 150, 46.
    if (control.type() >= FL_WINDOW && !control.parent())
        return { 0, 0, control.w(), control.h() };
    return { control.x() * scale, control.y() * scale, control.w() * scale, control.h() * scale };
}

std::vector<unsigned char> capture(Fl_Window& window)
{
    // The window is mapped and has drawn what it was exposed for.
    for (int i = 0; i < 200 && !mapped_on_server(window); ++i)
        Fl::wait(0.01);
    for (int i = 0; i < 10; ++i) {
        XSync(fl_display, False);
        Fl::wait(0.01);
    }
    // Damage left by the last turn is drawn now, and the sync makes the server finish it before
    // the pixels are read.
    Fl::flush();
    XSync(fl_display, False);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(window.w() * window.h()) * 3);
    XImage* image = XGetImage(fl_display, fl_xid(&window), 0, 0, static_cast<unsigned>(window.w()),
        static_cast<unsigned>(window.h()), AllPlanes, ZPixmap);
    if (!image) {
        ADD_FAILURE() << "the window's pixels could not be read";
        return rgb;
    }
    std::size_t at = 0;
    for (int y = 0; y < window.h(); ++y) {
        for (int x = 0; x < window.w(); ++x) {
            // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in 0 to
            // 7: 0x336699 gives 0x33, 0x66, 0x99.
            unsigned long const pixel = XGetPixel(image, x, y);
            rgb[at++] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
            rgb[at++] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
            rgb[at++] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    return rgb;
}

void unmap_as_window_manager(Fl_Window& window)
{
    // This goes past FLTK, which learns of it only from the server's event when its loop next
    // runs.
    XUnmapWindow(fl_display, fl_xid(&window));
    XSync(fl_display, False);
}

bool mapped_on_server(Fl_Window& window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes(fl_display, fl_xid(&window), &attributes);
    // IsViewable needs the window and all its ancestors mapped, whereas shown() tells only that
    // FLTK has made the X window.
    return attributes.map_state == IsViewable;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        Fl::check();
}

InsideModal::InsideModal(std::function<void(Fl_Window&)> action, double seconds)
    : m_action(std::move(action))
    , m_present_modal(Fl::modal())
    , m_seconds_left(seconds)
{
    // The timeout keeps this object's address, so the destructor has to remove it. A modal window
    // already up was noted above, which lets a helper made inside one modal loop wait for the
    // next.
    Fl::add_timeout(PollInterval, poll, this);
}

InsideModal::~InsideModal()
{
    Fl::remove_timeout(poll, this);
    // A timeout in poll clears the flag too, so one missing window is not reported twice.
    if (m_waiting)
        ADD_FAILURE() << "no modal window was shown for the action to run in";
}

void InsideModal::poll(void* data)
{
    auto* self = static_cast<InsideModal*>(data);
    Fl_Window* modal = Fl::modal();
    if (modal && modal != self->m_present_modal && modal->shown()) {
        // The flags are set before the action, which may run loops of its own. No timeout is
        // pending by then, so the action runs at most once.
        self->m_waiting = false;
        self->m_ran = true;
        self->m_action(*modal);
        return;
    }
    // Time is counted in polls, not by a clock: 10 seconds are about 1000 polls.
    self->m_seconds_left -= PollInterval;
    if (self->m_seconds_left <= 0) {
        self->m_waiting = false;
        ADD_FAILURE() << "no modal window was shown in time";
        // A loop may still be waiting on a window that was shown without
        // being modal: the newest window goes, so that the test ends.
        if (Fl_Window* newest = modal ? modal : Fl::first_window())
            newest->hide();
        return;
    }
    Fl::repeat_timeout(PollInterval, poll, data);
}

}
