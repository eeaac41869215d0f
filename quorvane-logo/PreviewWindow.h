// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - a window that shows a logo as the boot screen does: the
// stored pixels twice as wide, the whole on a 4:3 screen, the palette
// cycling at the boot screen's steady pace when the logo asks for it.
//
// Space pauses and resumes the cycle, F switches to the full screen and
// back, Esc closes the window. Each frame's pixels come from the program's
// bitmap decoder with the cycled colour table; the window only scales them.
#pragma once

#include "logo/PaletteCycle.h"

#include <FL/Fl_Double_Window.H>

#include <cstdint>
#include <string>
#include <vector>

namespace companion {

// The time between two steps of the cycle.
inline constexpr double cycle_step_seconds = 0.07;

class PreviewWindow : public Fl_Double_Window {
public:
    // Sized to the largest 4:3 window that fits on the screen with room to
    // spare; the caller shows it.
    PreviewWindow(logo::CyclingLogo logo, std::string const& title);
    ~PreviewWindow() override;

    // Steps taken so far; the timer adds one a step unless paused.
    std::uint64_t steps() const { return m_steps; }
    bool paused() const { return m_paused; }
    void set_paused(bool paused);
    // One step of the cycle, as the timer makes it.
    void step();

    int handle(int event) override;
    void draw() override;

    // Where the 4:3 screen lies in the window, black around it.
    struct Box {
        int x, y, w, h;
    };
    Box screen_box() const;

private:
    static void on_timer(void* window);

    logo::CyclingLogo m_logo;
    std::uint64_t m_steps = 0;
    bool m_paused = false;
};

// Opens the window on the file and runs until it closes; the exit status.
// A bitmap the boot screen would refuse is shown all the same, after the
// check's reasons on the standard error.
int run_preview(std::string const& path);
// The same for a logo's bytes, read already, with the name to show.
int run_preview(std::string const& name, std::vector<std::uint8_t> bytes);

}
