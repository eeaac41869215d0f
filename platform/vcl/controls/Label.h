// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a line of text at a fixed place on a form.
//
// The text is drawn from the top of the label's box, aligned in its width,
// in the label's font and colour, over the grey of the form.
#pragma once

#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/Look.h"

#include <FL/Fl_Widget.H>

#include <optional>
#include <string>

namespace vcl {

enum class TAlignment {
    LeftJustify,
    Center,
    RightJustify,
};

class TLabel : public Fl_Widget {
public:
    TLabel(int x, int y, int w, int h, std::string const& caption);

    std::string const& Caption() const { return m_caption; }

    TAlignment Alignment = TAlignment::LeftJustify;
    // The text's font; the form's when not set.
    std::optional<FontSpec> Font;
    Fl_Color TextColor = colors::WindowText;

    // The width of the caption in the label's font, in pixels.
    int TextWidth() const;

    void draw() override;

private:
    std::string m_caption;
};

}
