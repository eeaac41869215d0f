// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/PreviewWindow.h"

#include "logo/LogoCheck.h"
#include "logo/Resample.h"
#include "quorvane-logo/FileBytes.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>

namespace companion {

namespace {

// The 4:3 size that fits `width` by `height`.
PreviewWindow::Box fit_screen(int width, int height)
{
    int w = width;
    // The full width is tried first and the height takes over when that is too tall: 1000 x 600
    // would need a height of 750, so it becomes 800 x 600, placed 100 pixels from the left.
    int h = static_cast<int>(w * 3L / 4);
    if (h > height) {
        h = height;
        w = static_cast<int>(h * 4L / 3);
    }
    // The division can round a side down to 0, as a width of 1 does for the height, so each side
    // is held to at least 1.
    return { (width - w) / 2, (height - h) / 2, std::max(w, 1), std::max(h, 1) };
}

PreviewWindow::Box initial_size()
{
    int x = 0, y = 0, w = 640, h = 480;
    Fl::screen_work_area(x, y, w, h);
    // Nine tenths of the work area leaves room for the window's frame.
    return fit_screen(w * 9 / 10, h * 9 / 10);
}

}

PreviewWindow::PreviewWindow(logo::CyclingLogo logo, std::string const& title)
    : Fl_Double_Window(initial_size().w, initial_size().h)
    , m_logo(std::move(logo))
{
    // The label is copied because run_preview passes a temporary string, which is gone before the
    // window is shown.
    copy_label(title.c_str());
    color(FL_BLACK);
    size_range(160, 120);
    // A new FLTK group takes in the widgets made after it until end() is called.
    end();
    resizable(this);
    if (m_logo.animates())
        Fl::add_timeout(cycle_step_seconds, on_timer, this);
}

PreviewWindow::~PreviewWindow()
{
    // Without this a pending timeout would call on_timer with a pointer to a destroyed window. It
    // does nothing when no timeout was added.
    Fl::remove_timeout(on_timer, this);
}

void PreviewWindow::set_paused(bool paused)
{
    m_paused = paused;
}

void PreviewWindow::step()
{
    // Only the count moves here; draw() works out the frame from it when FLTK next repaints.
    ++m_steps;
    redraw();
}

void PreviewWindow::on_timer(void* data)
{
    auto* window = static_cast<PreviewWindow*>(data);
    // The timer keeps running while paused and just skips the step, so resuming needs no new
    // timeout and carries on from the same frame.
    if (!window->m_paused)
        window->step();
    // An FLTK timeout fires once, so it is set again each time; repeat_timeout counts from when
    // the last one was due, which keeps delays from adding up.
    Fl::repeat_timeout(cycle_step_seconds, on_timer, data);
}

int PreviewWindow::handle(int event)
{
    // Returning 1 marks the key as used. Other keys and events fall through to the base class,
    // which the window needs for its usual behaviour.
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
        switch (Fl::event_key()) {
        case ' ':
            set_paused(!m_paused);
            return 1;
        case 'f':
            if (fullscreen_active())
                fullscreen_off();
            else
                fullscreen();
            return 1;
        case FL_Escape:
            // Hiding the last window makes Fl::run() return, which ends run_preview.
            hide();
            return 1;
        default:
            break;
        }
    }
    return Fl_Double_Window::handle(event);
}

PreviewWindow::Box PreviewWindow::screen_box() const
{
    return fit_screen(w(), h());
}

void PreviewWindow::draw()
{
    // The whole window is painted first, since the 4:3 box leaves bars at the sides or above and
    // below when the shapes differ.
    fl_rectf(0, 0, w(), h(), FL_BLACK);
    vcl::PixelImage const frame = m_logo.frame(m_steps);
    Box const box = screen_box();
    vcl::PixelImage const shown = logo::resample(frame, 0, 0, frame.width, frame.height, box.w, box.h, logo::Filter::Sharp);
    // The picture is already scaled to the box, so its rows are box.w * 4 bytes with no gap. The 4
    // is the step from pixel to pixel; FLTK draws the first three bytes and passes over the alpha.
    fl_draw_image(shown.rgba.data(), box.x, box.y, box.w, box.h, 4);
}

int run_preview(std::string const& path)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = read_file_bytes(path);
    } catch (FileError const& error) {
        std::fprintf(stderr, "quorvane-logo: %s\n", error.what());
        return 1;
    }
    return run_preview(path, std::move(bytes));
}

int run_preview(std::string const& path, std::vector<std::uint8_t> bytes)
{
    // The window shows any bitmap it can draw, but says first why the boot
    // screen would not take this one.
    logo::CheckResult const check = logo::check_logo(bytes);
    if (!check.good()) {
        std::fprintf(stderr, "quorvane-logo: %s is not a logo the boot screen can show:\n", path.c_str());
        for (logo::Problem const& problem : check.problems)
            std::fprintf(stderr, "  %s: %s\n", logo::fault_name(problem.fault), problem.message.c_str());
    }
    // The bytes are moved away here, so check_logo has to run before this. Its problems are only
    // printed; a bitmap that cannot be drawn is what ends the preview with 1.
    auto logo = logo::CyclingLogo::from_file(std::move(bytes));
    if (!logo) {
        std::fprintf(stderr, "quorvane-logo: %s is not a bitmap that can be drawn\n", path.c_str());
        return 1;
    }
    PreviewWindow window(std::move(*logo), path + " - Quorvane logo preview");
    window.show();
    return Fl::run();
}

}
