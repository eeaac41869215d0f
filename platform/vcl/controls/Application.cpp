// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the application: its forms, its message loop and its single
// error handler.
#define FL_INTERNALS // Fl_X: the X window and back buffer of a shown window
#include "platform/vcl/controls/Application.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/ApplicationTitle.h"
#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/ReportBox.h"
#include "platform/vcl/controls/ToolkitOptions.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/volumes/VolumeRegistry.h"

#include <FL/Fl.H>
#include <FL/Fl_Image.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace vcl {

TApplication* Application = nullptr;

namespace {

// What comes from outside the message loop (a signal, the X connection
// lost) is written to this pipe, which the loop watches.
int outside_pipe[2] = { -1, -1 };
int const ending_signals[] = { SIGTERM, SIGHUP, SIGINT };
struct sigaction saved_actions[3];

void note_from_outside()
{
    int const saved = errno;
    char const byte = 1;
    [[maybe_unused]] ssize_t const put = write(outside_pipe[1], &byte, 1);
    errno = saved;
}

void on_ending_signal(int)
{
    note_from_outside();
}

void outside_noted(FL_SOCKET fd, void*)
{
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    if (Application)
        Application->CloseFromOutside();
}

// The X windows (and their back buffers) that another program destroyed:
// what FLTK still does to them fails, as it must.
std::set<XID>& destroyed_from_outside()
{
    static std::set<XID> ids;
    return ids;
}

int double_buffer_opcode = -1;

int on_x_error(Display* display, XErrorEvent* error)
{
    std::set<XID> const& destroyed = destroyed_from_outside();
    if (destroyed.contains(error->resourceid)
        || (!destroyed.empty() && double_buffer_opcode >= 0 && error->request_code == double_buffer_opcode))
        return 0;
    // Any other error is reported as FLTK reports it, and the run goes on.
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
        error->minor_code, error->resourceid);
    return 0;
}

bool connection_lost = false;

int on_x_connection_lost(Display*)
{
    return 0;
}

// Xlib would end the process here: the run ends through the message loop
// instead, whose calls to the display do nothing from now on.
void on_x_connection_lost_exit(Display*, void*)
{
    if (connection_lost)
        return;
    connection_lost = true;
    note_from_outside();
}

// Another program destroyed a window of the program's: the main window
// ends the run as its close button would, another window is hidden.
int on_x_event(void* event, void*)
{
    auto const* x_event = static_cast<XEvent const*>(event);
    if (x_event->type != DestroyNotify)
        return 0;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
        Fl_X* shown = Fl_X::i(window);
        if (!shown || shown->xid != x_event->xdestroywindow.window)
            continue;
        destroyed_from_outside().insert(shown->xid);
        if (shown->other_xid)
            destroyed_from_outside().insert(shown->other_xid);
        if (Application && Application->MainForm() == window)
            Application->CloseFromOutside();
        else
            window->hide();
        return 0;
    }
    return 0;
}

void watch_outside()
{
    if (pipe2(outside_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        outside_pipe[0] = outside_pipe[1] = -1;
        return;
    }
    Fl::add_fd(outside_pipe[0], FL_READ, outside_noted);
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        sigaction(ending_signals[i], &action, &saved_actions[i]);
    Fl::add_system_handler(on_x_event, nullptr);
}

void stop_watching_outside()
{
    if (outside_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        sigaction(ending_signals[i], &saved_actions[i], nullptr);
    Fl::remove_system_handler(on_x_event);
    Fl::remove_fd(outside_pipe[0]);
    close(outside_pipe[0]);
    close(outside_pipe[1]);
    outside_pipe[0] = outside_pipe[1] = -1;
}

}

TApplication::TApplication()
    : Title(application_title(executable_name()))
{
    if (Application)
        throw std::logic_error("one application at a time");
    Application = this;
    KeepToolkitOptionsInMemory();
    InstallWindowsLook();
    InstallApplicationFonts();
    // Window managers group the windows, and desktop entries find them, by
    // this class name.
    static std::string window_class;
    window_class = win32::utf8_from_code_page(Title);
    if (!window_class.empty())
        Fl_Window::default_xclass(window_class.c_str());
    watch_outside();
}

TApplication::~TApplication()
{
    stop_watching_outside();
    while (!m_forms.empty()) {
        m_forms.back().forget();
        m_forms.pop_back();
    }
    Fl_Window::default_icons(nullptr, 0);
    Application = nullptr;
}

void TApplication::add_form(std::unique_ptr<TForm> form, std::function<void()> forget)
{
    m_forms.push_back({ std::move(form), std::move(forget) });
}

void TApplication::Run()
{
    ShowMainForm();
    while (!m_terminated && Fl::first_window()) {
        Fl::wait();
        // What a control read of a drive outside a handler (a file list
        // drawn) is let go as the loop waits again.
        win32::let_images_go();
    }
}

void TApplication::ShowMainForm()
{
    if (TForm* main = MainForm())
        main->Show();
}

void TApplication::Terminate()
{
    m_terminated = true;
}

void TApplication::CloseFromOutside()
{
    if (m_terminated || m_closing_from_outside)
        return;
    m_closing_from_outside = true;
    if (TForm* main = MainForm()) {
        try {
            main->Close();
        } catch (rtl::Exception const&) {
            // The close-down ran as far as it could; nobody may be there to
            // read why it stopped.
        } catch (std::bad_alloc const&) {
        }
    }
    win32::let_images_go();
    // A box open over the windows (a report, a question, About) closes
    // with them: its own loop ends.
    std::vector<Fl_Window*> shown;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        shown.push_back(window);
    for (Fl_Window* window : shown)
        window->hide();
    Terminate();
}

void TApplication::SetIcon(PixelImage const& icon)
{
    // FLTK keeps a copy of its own.
    Fl_RGB_Image const image(icon.rgba.data(), icon.width, icon.height, 4);
    Fl_Window::default_icon(&image);
}

void TApplication::HandleException(rtl::Exception const& error)
{
    // A period always follows the message, even one that ends in a period.
    // Beneath it stands the error's own detail: why, in the words of the
    // file layer that failed (win32::Failure's sentence) or of the step.
    TReportBox box(win32::utf8_from_code_page(error.Message() + "."), win32::utf8_from_code_page(Title),
        win32::utf8_from_code_page(error.Detail()));
    box.ShowModal();
}

bool OpenDisplay()
{
    KeepToolkitOptionsInMemory();
    if (fl_display)
        return true;
    errno = 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_connection_lost);
    XSetIOErrorExitHandler(display, on_x_connection_lost_exit, nullptr);
    int first_event = 0;
    int first_error = 0;
    if (!XQueryExtension(display, "DOUBLE-BUFFER", &double_buffer_opcode, &first_event, &first_error))
        double_buffer_opcode = -1;
    fl_open_display(display);
    return true;
}

std::string DisplayName()
{
    return XDisplayName(nullptr);
}

}
