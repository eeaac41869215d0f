// Quorvane - the box that reports an error: the stop sign, the text and an
// OK button alone, shown modally over the program's windows.
#pragma once

#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Label.h"

#include <memory>
#include <string>

namespace vcl {

class TReportBox : public TForm {
public:
    // Text and caption in UTF-8. The box sizes itself to its text.
    TReportBox(std::string const& text, std::string const& caption);
    ~TReportBox() override;

    std::string const& Text() const { return m_text.Caption(); }
    TButton& OKButton() { return m_ok; }

private:
    class StopSign;

    std::unique_ptr<StopSign> m_sign;
    TLabel m_text;
    TButton m_ok;
};

}
