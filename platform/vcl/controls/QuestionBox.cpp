// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a box that asks the user to choose.
#include "platform/vcl/controls/QuestionBox.h"

#include "platform/vcl/controls/Glyphs.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/MessageLayout.h"
#include "platform/vcl/controls/PixelArt.h"

#include <algorithm>

namespace vcl {

namespace {

using namespace message_layout;

// Lays out a box with an icon, wrapped text and a row of buttons, and returns the user's choice.
// The helpers derive the window's size from the text and captions before the base form is built.
// The constructor then places labels and buttons with the same helpers, so positions and size
// agree. A button's handler stores its index and closes the form, which Ask reads after ShowModal
// returns.
constexpr int TextWidth = 400;
constexpr int ButtonGap = 6;

// The lines of the paragraphs, words put on a line while it stays within
// the width; an empty line between two paragraphs.
std::vector<std::string> lines_of(std::vector<std::string> const& paragraphs)
{
    std::vector<std::string> lines;
    for (std::string const& paragraph : paragraphs) {
        if (!lines.empty())
            lines.emplace_back();
        std::vector<std::string> wrapped = wrapped_lines(paragraph, TextWidth);
        // An empty paragraph still takes a line: "a", "", "b" become five lines, the middle three
        // blank.
        if (wrapped.empty())
            wrapped.emplace_back();
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    return lines;
}

int button_width(std::string const& caption)
{
    return std::max(ButtonWidth, text_width(caption) + 2 * Margin);
}

int buttons_width(std::vector<std::string> const& buttons)
{
    int width = 0;
    // The gap is added before each button but the first, so two of 75 pixels take 75 + 6 + 75 =
    // 156.
    for (std::string const& caption : buttons)
        width += button_width(caption) + (width == 0 ? 0 : ButtonGap);
    return width;
}

int client_width(std::vector<std::string> const& lines, std::vector<std::string> const& buttons)
{
    int widest = 0;
    for (std::string const& line : lines)
        widest = std::max(widest, text_width(line));
    // A widest line of 300 needs 56 + 300 + 12 = 368, more than the 261 of three 75-pixel buttons
    // with their margins.
    return std::max(TextLeft + widest + Margin, 2 * Margin + buttons_width(buttons));
}

int button_top(std::size_t lines)
{
    return Margin + std::max(IconSize, static_cast<int>(lines) * text_height()) + Margin;
}

}

class TQuestionBox::QuestionMark : public Fl_Widget {
public:
    QuestionMark(int x, int y)
        : Fl_Widget(x, y, IconSize, IconSize)
    {
    }
    void draw() override { draw_pixels(question_icon(), x(), y(), colors::BtnFace); }
};

TQuestionBox::TQuestionBox(std::vector<std::string> const& paragraphs, std::string const& caption,
    std::vector<std::string> const& buttons)
    : TForm(client_width(lines_of(paragraphs), buttons), button_top(lines_of(paragraphs).size()) + ButtonHeight + Margin,
          caption)
    , m_mark(std::make_unique<QuestionMark>(Margin, Margin))
{
    std::vector<std::string> const lines = lines_of(paragraphs);
    int top = Margin;
    for (std::string const& line : lines) {
        // A blank line measures 0, so its label is made one pixel wide.
        m_lines.push_back(std::make_unique<TLabel>(TextLeft, top, std::max(1, text_width(line)), text_height(), line));
        top += text_height();
    }
    int left = (ClientWidth() - buttons_width(buttons)) / 2;
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        int const width = button_width(buttons[index]);
        m_buttons.push_back(
            std::make_unique<TButton>(left, button_top(lines.size()), width, ButtonHeight, buttons[index]));
        // The index is captured by value, since the loop variable is gone when the button is
        // pressed.
        m_buttons.back()->OnClick = [this, index] {
            m_answer = static_cast<int>(index);
            Close();
        };
        left += width + ButtonGap;
    }
    end();
    if (!m_buttons.empty()) {
        DefaultButton = m_buttons.front().get();
        CancelButton = m_buttons.back().get();
    }
}

// Defined here because unique_ptr needs the complete QuestionMark to delete it.
TQuestionBox::~TQuestionBox() = default;

int TQuestionBox::Ask()
{
    // Clears the choice of an earlier Ask, so that closing the box without a button is told apart.
    m_answer = -1;
    ShowModal();
    // A box without buttons returns -1.
    return m_answer < 0 ? ButtonCount() - 1 : m_answer;
}

std::vector<std::string> TQuestionBox::Lines() const
{
    std::vector<std::string> lines;
    for (auto const& line : m_lines)
        lines.push_back(line->Caption());
    return lines;
}

}
