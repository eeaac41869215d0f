// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the box that reports an error.
#include "platform/vcl/controls/ReportBox.h"

#include "platform/vcl/controls/Glyphs.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/MessageLayout.h"
#include "platform/vcl/controls/PixelArt.h"

#include <algorithm>

namespace vcl {

namespace {

using namespace message_layout;

// Lays out an error box with a stop sign, one line of text, an optional wrapped detail and an OK
// button that closes it. The helpers work out the size and vertical positions from the text and
// the number of detail lines, and the constructor places the controls by them. Only the detail is
// wrapped; a long text widens the box instead.
constexpr int MinimumWidth = 150;

constexpr int DetailWidth = 440;

// The detail's lines: words put on a line while it stays within the width.
std::vector<std::string> lines_of(std::string const& detail)
{
    return wrapped_lines(detail, DetailWidth);
}

int client_width(std::string const& text, std::vector<std::string> const& detail)
{
    int widest = text_width(text);
    for (std::string const& line : detail)
        widest = std::max(widest, text_width(line));
    // A text 200 wide gives 56 + 200 + 12 = 268, while one of 20 gives 88 and is raised to 150.
    return std::max({ TextLeft + widest + Margin, MinimumWidth, 2 * Margin + ButtonWidth });
}

// Where the detail starts, and where the button row starts below it.
int detail_top()
{
    // With text no taller than the icon this is 12 + 32 + 6 = 50.
    return Margin + std::max(IconSize, text_height()) + Margin / 2;
}

int button_top(std::size_t detail_lines)
{
    if (detail_lines == 0)
        return Margin + IconSize + Margin;
    // Two detail lines of 13 pixels put the button at 50 + 26 + 12 = 88.
    return detail_top() + static_cast<int>(detail_lines) * text_height() + Margin;
}

int client_height(std::size_t detail_lines)
{
    return std::max(Margin + std::max(IconSize, text_height()) + Margin, button_top(detail_lines)) + ButtonHeight + Margin;
}

}

class TReportBox::StopSign : public Fl_Widget {
public:
    StopSign(int x, int y)
        : Fl_Widget(x, y, IconSize, IconSize)
    {
    }
    void draw() override { draw_pixels(stop_icon(), x(), y(), colors::BtnFace); }
};

// The initializers wrap the parameter anew each time, because the detail's labels exist only once
// the body has run.
TReportBox::TReportBox(std::string const& text, std::string const& caption, std::string const& detail)
    : TForm(client_width(text, lines_of(detail)), client_height(lines_of(detail).size()), caption)
    , m_sign(std::make_unique<StopSign>(Margin, Margin))
    , m_text(TextLeft, Margin + (IconSize - text_height()) / 2, text_width(text), text_height(), text)
    , m_detail(detail)
    , m_ok((client_width(text, lines_of(detail)) - ButtonWidth) / 2, button_top(lines_of(detail).size()), ButtonWidth,
          ButtonHeight, "OK")
{
    int top = detail_top();
    for (std::string const& line : lines_of(detail)) {
        m_detail_lines.push_back(std::make_unique<TLabel>(TextLeft, top, text_width(line), text_height(), line));
        top += text_height();
    }
    // Closes the FLTK group, so widgets created later do not become children of this box.
    end();
    // With OK alone, both Enter and Esc dismiss the box, as on Windows.
    DefaultButton = &m_ok;
    CancelButton = &m_ok;
    m_ok.OnClick = [this] { Close(); };
}

TReportBox::~TReportBox() = default;

// Reads the lines back from the labels, so the result is what was laid out, and empty without a
// detail.
std::vector<std::string> TReportBox::DetailLines() const
{
    std::vector<std::string> lines;
    for (auto const& line : m_detail_lines)
        lines.push_back(line->Caption());
    return lines;
}

}
