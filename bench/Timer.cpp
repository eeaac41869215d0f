// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - runs a command and prints its wall time in nanoseconds and its
// peak memory in kilobytes, on one line: "NANOSECONDS KILOBYTES".
//
//     quorvane-timer -- COMMAND [ARGUMENT...]
//     quorvane-timer --window TITLE --point X,Y,RRGGBB... -- COMMAND [ARGUMENT...]
//
// The first form waits for the command to end. The second is a pixel timer:
// it watches the X display for a top-level window named TITLE and stops the
// clock when every given point of it (window coordinates) shows its colour,
// then closes the window as its close button would, so that the command
// ends as it does when a user closes it (ended by force when it has not
// within 10 seconds). Either way the clock starts just before the command
// is started, and the command's output is dropped.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Point {
    int x = 0;
    int y = 0;
    unsigned long rgb = 0;
};

int usage(char const* program)
{
    std::fprintf(stderr, "usage: %s [--window TITLE --point X,Y,RRGGBB...] -- COMMAND [ARGUMENT...]\n", program);
    return 2;
}

// The top-level window of that name, searched two levels deep so that a
// window manager's frame does not hide it; 0 when there is none yet.
Window find_window(Display* display, Window parent, std::string const& title, int depth)
{
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
        if (found == 0 && depth > 0)
            found = find_window(display, children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

unsigned long channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    unsigned long const value = (pixel & mask) >> shift;
    unsigned long const largest = mask >> shift;
    return value * 255 / largest;
}

int ignore_error(Display*, XErrorEvent*)
{
    return 0;
}

bool points_shown(Display* display, Window window, std::vector<Point> const& points)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    for (Point const& point : points) {
        XImage* image = XGetImage(display, window, point.x, point.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        unsigned long const pixel = XGetPixel(image, 0, 0);
        unsigned long const rgb = channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8
            | channel(pixel, image->blue_mask);
        XDestroyImage(image);
        if (rgb != point.rgb)
            return false;
    }
    return true;
}

// Asks the window to close, as a window manager does for its close button.
void close_window(Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Waits for the child to end, closing `window` first; true when it ended
// by itself.
bool end_child(Display* display, Window window, pid_t child, int& status, struct rusage& usage)
{
    if (window != 0) {
        close_window(display, window);
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < give_up) {
            if (wait4(child, &status, WNOHANG, &usage) == child)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    kill(child, SIGTERM);
    wait4(child, &status, 0, &usage);
    return false;
}

}

int main(int argc, char** argv)
{
    std::string title;
    std::vector<Point> points;
    int command = 0;
    for (int i = 1; i < argc; ++i) {
        std::string const argument = argv[i];
        if (argument == "--") {
            command = i + 1;
            break;
        }
        if (argument == "--window" && i + 1 < argc) {
            title = argv[++i];
        } else if (argument == "--point" && i + 1 < argc) {
            Point point;
            if (std::sscanf(argv[++i], "%d,%d,%lx", &point.x, &point.y, &point.rgb) != 3)
                return usage(argv[0]);
            points.push_back(point);
        } else {
            return usage(argv[0]);
        }
    }
    if (command == 0 || command >= argc || title.empty() != points.empty())
        return usage(argv[0]);

    Display* display = nullptr;
    if (!title.empty()) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
            return 1;
        }
        // A window may go between finding it and reading it.
        XSetErrorHandler(ignore_error);
    }

    auto const start = std::chrono::steady_clock::now();
    pid_t const child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        // The command's own output would mix with the figures.
        int const null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[command], argv + command);
        std::perror(argv[command]);
        _exit(127);
    }

    auto stop = start;
    int status = 0;
    struct rusage usage {};
    if (display != nullptr) {
        auto const give_up = start + std::chrono::seconds(60);
        bool shown = false;
        Window window = 0;
        while (!shown && std::chrono::steady_clock::now() < give_up) {
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "%s: the command ended before its window showed\n", argv[0]);
                return 1;
            }
            window = find_window(display, DefaultRootWindow(display), title, 1);
            shown = window != 0 && points_shown(display, window, points);
            if (!shown)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        stop = std::chrono::steady_clock::now();
        if (!end_child(display, shown ? window : 0, child, status, usage))
            std::fprintf(stderr, "%s: the window did not close when asked; the command was ended\n", argv[0]);
        if (!shown) {
            std::fprintf(stderr, "%s: the window never showed the points\n", argv[0]);
            return 1;
        }
    } else {
        wait4(child, &status, 0, &usage);
        stop = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: the command failed\n", argv[0]);
            return 1;
        }
    }
    auto const nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
    std::printf("%lld %ld\n", static_cast<long long>(nanoseconds), usage.ru_maxrss);
    return 0;
}
