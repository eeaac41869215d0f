// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a push button, drawn as on Windows 95.
//
// A click (press and release over it), Space while it has the focus, or
// Enter as its form's default or focused button raise OnClick. The button
// with the focus, or else the form's default button, has the black frame
// that shows which button Enter presses.
#pragma once

#include "platform/vcl/controls/Fonts.h"

#include <FL/Fl_Button.H>

#include <functional>
#include <optional>
#include <string>

namespace vcl {

class TButton : public Fl_Button {
public:
    TButton(int x, int y, int w, int h, std::string const& caption);

    std::string const& Caption() const { return m_caption; }
    // The caption's font; the form's when not set.
    std::optional<FontSpec> Font;

    std::function<void()> OnClick;
    // Raises OnClick, as a click does.
    void Click();

    void draw() override;
    int handle(int event) override;

protected:
    // Draws what the button shows inside its edges, in a box that is moved
    // a pixel down and right while the button is held down.
    virtual void draw_face(int x, int y, int w, int h);
    // The caption's width in its font.
    int caption_width() const;
    // Draws the caption from `left`, its cell centred in the given height.
    void draw_caption(int left, int y, int h);
    // Whether the button has the black frame of the button Enter presses.
    bool framed() const;

private:
    static void clicked(Fl_Widget* button, void*);

    std::string m_caption;
};

}
