// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the box that reports an error: the stop sign, the text and an
// OK button alone, shown modally over the program's windows.
#pragma once

#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Label.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TReportBox : public TForm {
public:
    // Text, caption and detail in UTF-8. The box sizes itself to its text.
    // A detail, when given, stands below the text in lines no wider than a
    // message box of the system's is, broken between words.
    TReportBox(std::string const& text, std::string const& caption, std::string const& detail = {});
    ~TReportBox() override;

    std::string const& Text() const { return m_text.Caption(); }
    std::string const& Detail() const { return m_detail; }
    // The detail as it is broken into lines.
    std::vector<std::string> DetailLines() const;
    TButton& OKButton() { return m_ok; }

private:
    class StopSign;

    std::unique_ptr<StopSign> m_sign;
    TLabel m_text;
    std::string m_detail;
    std::vector<std::unique_ptr<TLabel>> m_detail_lines;
    TButton m_ok;
};

}
