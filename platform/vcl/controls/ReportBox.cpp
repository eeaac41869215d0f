// Quorvane - the box that reports an error.
#include "platform/vcl/controls/ReportBox.h"

#include "platform/vcl/controls/Glyphs.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/PixelArt.h"

#include <FL/fl_draw.H>

#include <algorithm>

namespace vcl {

namespace {

// The layout of a Windows 95 message box, in pixels.
constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int TextLeft = Margin + IconSize + Margin;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int MinimumWidth = 150;

int text_width(std::string const& text)
{
    FontSpec const font = MsSansSerif(-11);
    fl_font(font.face, font.size);
    return static_cast<int>(fl_width(text.c_str(), static_cast<int>(text.size())));
}

int text_height()
{
    FontSpec const font = MsSansSerif(-11);
    fl_font(font.face, font.size);
    return fl_height();
}

int client_width(std::string const& text)
{
    return std::max({ TextLeft + text_width(text) + Margin, MinimumWidth, 2 * Margin + ButtonWidth });
}

int client_height()
{
    return Margin + std::max(IconSize, text_height()) + Margin + ButtonHeight + Margin;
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

TReportBox::TReportBox(std::string const& text, std::string const& caption)
    : TForm(client_width(text), client_height(), caption)
    , m_sign(std::make_unique<StopSign>(Margin, Margin))
    , m_text(TextLeft, Margin + (IconSize - text_height()) / 2, text_width(text), text_height(), text)
    , m_ok((client_width(text) - ButtonWidth) / 2, Margin + IconSize + Margin, ButtonWidth, ButtonHeight, "OK")
{
    end();
    // With OK alone, both Enter and Esc dismiss the box, as on Windows.
    DefaultButton = &m_ok;
    CancelButton = &m_ok;
    m_ok.OnClick = [this] { Close(); };
}

TReportBox::~TReportBox() = default;

}
