// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a window manager of the tests' own.
//
// It runs on a connection and a thread of its own, as a real window manager
// runs in a process of its own: it takes every request to map a window,
// notes the Motif hints that window had at that moment (what a window
// manager reads when it takes a window on), and maps it. So a test sees
// what a window manager was told, and when.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vcl::testing {

class WindowManagerStandIn {
public:
    // Starts managing the display of DISPLAY, unless a window manager
    // already does (then Running() is false).
    WindowManagerStandIn();
    ~WindowManagerStandIn();
    WindowManagerStandIn(WindowManagerStandIn const&) = delete;
    WindowManagerStandIn& operator=(WindowManagerStandIn const&) = delete;

    bool Running() const { return m_display != nullptr; }

    // The _MOTIF_WM_HINTS of a window as they stood at its map request
    // (empty when it had none), once the request has come; waits up to the
    // time given for it.
    std::optional<std::vector<long>> HintsAtMapRequest(unsigned long window, double seconds = 5) const;

private:
    void run();

    void* m_display = nullptr; // the stand-in's own connection
    std::atomic<bool> m_stop { false };
    int m_wake[2] = { -1, -1 }; // a pipe that ends the wait for the display
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<unsigned long, std::vector<long>> m_hints;
};

}
