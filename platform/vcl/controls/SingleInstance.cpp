// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - one running copy of the program per folder.
#include "platform/vcl/controls/SingleInstance.h"

#include "platform/vcl/controls/Application.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vcl {

namespace {

TSingleInstance const* g_first = nullptr;

// Brings a window of this program to the front: mapped again when it was
// iconified, raised, and given the focus through the window manager.
void bring_to_front(Fl_Window& window)
{
    window.show();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(&window);
    event.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // asked for by the application itself
    event.xclient.data.l[1] = static_cast<long>(fl_event_time);
    XSendEvent(fl_display, DefaultRootWindow(fl_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &event);
}

}

TSingleInstance::TSingleInstance(std::string const& program, std::string const& folder)
{
    fl_open_display();
    m_lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat identity {};
    if (m_lock < 0 || ::fstat(m_lock, &identity) != 0) {
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
        return;
    }
    // The selection is named after the folder's identity, so that every
    // spelling of its path, links included, names the same one.
    std::string name = "_";
    for (char c : program)
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    name += "_RUNNING_" + std::to_string(identity.st_dev) + "_" + std::to_string(identity.st_ino);
    m_selection = XInternAtom(fl_display, name.c_str(), False);

    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        m_first = false;
        return;
    }
    // A window of its own, never shown, owns the selection and takes the
    // requests of later copies.
    m_window = XCreateSimpleWindow(fl_display, DefaultRootWindow(fl_display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(fl_display, m_selection, m_window, CurrentTime);
    XFlush(fl_display);
    g_first = this;
    Fl::add_handler(handle_event);
}

TSingleInstance::~TSingleInstance()
{
    if (g_first == this) {
        Fl::remove_handler(handle_event);
        g_first = nullptr;
    }
    if (m_window != 0 && fl_display) {
        XDestroyWindow(fl_display, m_window);
        XFlush(fl_display);
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

bool TSingleInstance::RaiseFirst(double seconds) const
{
    if (m_first || m_selection == 0)
        return false;
    // The first copy takes the selection a moment after the lock.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        Window const owner = XGetSelectionOwner(fl_display, m_selection);
        if (owner != None) {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = owner;
            event.xclient.message_type = m_selection;
            event.xclient.format = 32;
            XSendEvent(fl_display, owner, False, NoEventMask, &event);
            XFlush(fl_display);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// X events that no window of FLTK's takes come here.
int TSingleInstance::handle_event(int event)
{
    if (event != 0 || !g_first || !fl_xevent)
        return 0;
    XClientMessageEvent const& message = fl_xevent->xclient;
    if (fl_xevent->type != ClientMessage || message.window != g_first->m_window
        || message.message_type != g_first->m_selection)
        return 0;
    if (TForm* main = Application ? Application->MainForm() : nullptr; main && main->shown())
        bring_to_front(*main);
    // A modal window stays in front of the main window.
    if (Fl_Window* modal = Fl::modal(); modal && modal->shown())
        bring_to_front(*modal);
    XFlush(fl_display);
    return 1;
}

}
