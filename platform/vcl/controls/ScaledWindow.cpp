// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a window shown at the run's whole-number scale.
#define FL_INTERNALS // Fl_X: the expose region a flush takes over
#include "platform/vcl/controls/ScaledWindow.h"

#include "platform/vcl/controls/Scale.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vcl {

static_assert(std::is_same_v<Fl_Offscreen, unsigned long>);

namespace {

int floor_divide(int value, int divisor)
{
    int quotient = value / divisor;
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

bool is_pointer_event(int event)
{
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOUSEWHEEL:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
        return true;
    default:
        return false;
    }
}

Fl_Window* top_of(Fl_Widget* widget)
{
    if (!widget)
        return nullptr;
    return widget->as_window() && !widget->parent() ? widget->as_window() : widget->top_window();
}

// The window whose controls get a pointer event that the server gave to
// `window`: FLTK sends it to the grabbing window, or to the control the
// button went down on, before the window under the pointer.
Fl_Window* receiver_of(int event, Fl_Window* window)
{
    Fl_Window* receiver = nullptr;
    switch (event) {
    case FL_PUSH:
    case FL_MOUSEWHEEL:
        receiver = Fl::grab();
        break;
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
        receiver = Fl::grab() ? Fl::grab() : top_of(Fl::pushed());
        break;
    default:
        break;
    }
    return receiver ? receiver : window;
}

// Every pointer event passes here before FLTK hands it on. Its position,
// given in the pixels of `window`, is made the position in the layout of the
// window whose controls get it; FLTK then moves it from `window` to that
// window by the two windows' places on the screen, which is taken off first.
int dispatch_scaled(int event, Fl_Window* window)
{
    if (!window || !is_pointer_event(event))
        return Fl::handle_(event, window);
    Fl_Window* receiver = receiver_of(event, window);
    int const scale = receiver ? scale_of(*receiver) : 1;
    if (scale == 1)
        return Fl::handle_(event, window);
    int const saved_x = Fl::e_x;
    int const saved_y = Fl::e_y;
    int const offset_x = window->x() - receiver->x();
    int const offset_y = window->y() - receiver->y();
    Fl::e_x = floor_divide(Fl::e_x + offset_x, scale) - offset_x;
    Fl::e_y = floor_divide(Fl::e_y + offset_y, scale) - offset_y;
    int const used = Fl::handle_(event, window);
    Fl::e_x = saved_x;
    Fl::e_y = saved_y;
    return used;
}

// Each pixel of the layout becomes a square of scale by scale pixels.
void enlarge(std::vector<unsigned char> const& small, int width, int height, int scale,
    std::vector<unsigned char>& large)
{
    auto const large_row = static_cast<std::size_t>(width * scale) * 3;
    large.resize(large_row * static_cast<std::size_t>(height * scale));
    for (int y = 0; y < height; ++y) {
        unsigned char const* from = small.data() + static_cast<std::size_t>(y * width) * 3;
        unsigned char* to = large.data() + large_row * static_cast<std::size_t>(y * scale);
        unsigned char* out = to;
        for (int x = 0; x < width; ++x, from += 3) {
            for (int repeat = 0; repeat < scale; ++repeat, out += 3) {
                out[0] = from[0];
                out[1] = from[1];
                out[2] = from[2];
            }
        }
        for (int repeat = 1; repeat < scale; ++repeat)
            std::memcpy(to + large_row * static_cast<std::size_t>(repeat), to, large_row);
    }
}

}

ScaledWindow::ScaledWindow(int width, int height)
    : Fl_Double_Window(width * vcl::Scale(), height * vcl::Scale())
    , m_scale(vcl::Scale())
{
    if (m_scale > 1 && Fl::event_dispatch() != dispatch_scaled)
        Fl::event_dispatch(dispatch_scaled);
}

ScaledWindow::~ScaledWindow()
{
    if (m_layout)
        fl_delete_offscreen(m_layout);
    if (m_enlarged)
        fl_delete_offscreen(m_enlarged);
}

void ScaledWindow::SetLayoutSize(int width, int height)
{
    size(width * m_scale, height * m_scale);
}

void ScaledWindow::flush()
{
    if (m_scale == 1) {
        Fl_Double_Window::flush();
        return;
    }
    make_current();
    // The picture off the screen is the whole window, so an expose needs no
    // region of its own.
    if (Fl_X* x = Fl_X::i(this); x && x->region) {
        XDestroyRegion(x->region);
        x->region = nullptr;
    }
    bool const resized = LayoutWidth() != m_layout_width || LayoutHeight() != m_layout_height;
    if (resized || !m_layout || !m_enlarged) {
        if (m_layout)
            fl_delete_offscreen(m_layout);
        if (m_enlarged)
            fl_delete_offscreen(m_enlarged);
        m_layout_width = LayoutWidth();
        m_layout_height = LayoutHeight();
        m_layout = fl_create_offscreen(m_layout_width, m_layout_height);
        m_enlarged = fl_create_offscreen(w(), h());
        damage(FL_DAMAGE_ALL);
    }
    // A window shown anew (FLTK makes a new X window each time) is drawn
    // whole: the controls may have changed while it was hidden.
    if (fl_xid(this) != m_drawn_for) {
        m_drawn_for = fl_xid(this);
        damage(FL_DAMAGE_ALL);
    }
    if (damage() & ~FL_DAMAGE_EXPOSE)
        draw_enlarged(damaged_part());
    // Copying the whole picture is the server's work, and cheap.
    fl_copy_offscreen(0, 0, w(), h(), m_enlarged, 0, 0);
}

ScaledWindow::LayoutBox ScaledWindow::damaged_part() const
{
    LayoutBox const whole { 0, 0, m_layout_width, m_layout_height };
    if (damage() & ~(FL_DAMAGE_CHILD | FL_DAMAGE_EXPOSE))
        return whole;
    // Only controls asked to be drawn again: the box round them.
    int left = m_layout_width, top = m_layout_height, right = 0, bottom = 0;
    for (int index = 0; index < children(); ++index) {
        Fl_Widget const* child = this->child(index);
        if (!child->damage() || !child->visible() || child->type() >= FL_WINDOW)
            continue;
        left = std::min(left, child->x());
        top = std::min(top, child->y());
        right = std::max(right, child->x() + child->w());
        bottom = std::max(bottom, child->y() + child->h());
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_layout_width);
    bottom = std::min(bottom, m_layout_height);
    if (right <= left || bottom <= top)
        return { 0, 0, 0, 0 };
    return { left, top, right - left, bottom - top };
}

void ScaledWindow::draw_enlarged(LayoutBox const& part)
{
    // The layout is drawn as FLTK draws a window (the damaged controls
    // only); the part that changed is read back and enlarged.
    {
        fl_begin_offscreen(m_layout);
        draw();
        if (part.w > 0 && part.h > 0) {
            m_small.resize(static_cast<std::size_t>(part.w * part.h) * 3);
            fl_read_image(m_small.data(), part.x, part.y, part.w, part.h);
        }
        fl_end_offscreen();
    }
    if (part.w <= 0 || part.h <= 0)
        return;
    enlarge(m_small, part.w, part.h, m_scale, m_large);
    {
        fl_begin_offscreen(m_enlarged);
        fl_draw_image(m_large.data(), part.x * m_scale, part.y * m_scale, part.w * m_scale, part.h * m_scale, 3);
        fl_push_clip(part.x * m_scale, part.y * m_scale, part.w * m_scale, part.h * m_scale);
        draw_sharp_controls(*this);
        fl_pop_clip();
        fl_end_offscreen();
    }
}

void ScaledWindow::draw_sharp_controls(Fl_Group const& group)
{
    for (int index = 0; index < group.children(); ++index) {
        Fl_Widget* child = group.child(index);
        if (!child->visible() || child->as_window())
            continue;
        if (auto* sharp = dynamic_cast<SharpControl*>(child))
            sharp->draw_sharp(m_scale);
        else if (Fl_Group const* inner = child->as_group())
            draw_sharp_controls(*inner);
    }
}

int scale_of(Fl_Widget const& widget)
{
    Fl_Widget const* top = &widget;
    while (top->parent())
        top = top->parent();
    auto const* window = dynamic_cast<ScaledWindow const*>(top);
    return window ? window->Scale() : 1;
}

}
