// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a box that asks the user to choose: the question mark, the
// text in paragraphs and a row of buttons, shown modally over the
// program's windows.
#pragma once

#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Label.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TQuestionBox : public TForm {
public:
    // Paragraphs, caption and button captions in UTF-8. Each paragraph is
    // broken between words into lines no wider than a message box of the
    // system's is; the buttons stand in a row below, in the order given.
    // Enter presses the first button, Esc the last, which should be the
    // one that does nothing.
    TQuestionBox(std::vector<std::string> const& paragraphs, std::string const& caption,
        std::vector<std::string> const& buttons);
    ~TQuestionBox() override;

    // Shows the box modally; the index of the button pressed, or that of
    // the last one when the box was closed otherwise.
    int Ask();

    // The text as it is broken into lines, a blank line between paragraphs.
    std::vector<std::string> Lines() const;
    TButton& Button(int index) { return *m_buttons.at(static_cast<std::size_t>(index)); }
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }

private:
    class QuestionMark;

    std::unique_ptr<QuestionMark> m_mark;
    std::vector<std::unique_ptr<TLabel>> m_lines;
    std::vector<std::unique_ptr<TButton>> m_buttons;
    int m_answer = -1;
};

}
