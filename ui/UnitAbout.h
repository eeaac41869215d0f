// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the About window: the program's title, its version and three
// credit lines, closed by OK or Enter.
#pragma once

#include "platform/vcl/controls/BitBtn.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Label.h"

namespace ui {

class TFormAbout : public vcl::TForm {
public:
    TFormAbout();

    vcl::TLabel Label1 { 8, 16, 257, 20, "Quorvane" };
    vcl::TLabel Label2 { 48, 48, 168, 13, "\xC2\xA9 2026 The Quorvane developers" };
    vcl::TLabel Label3 { 104, 72, 53, 13, "Version 1.0" };
    vcl::TLabel Label4 { 32, 96, 203, 13, "Programmed by the Quorvane developers" };
    vcl::TLabel Label5 { 0, 120, 265, 13, "https://quorvane.example.org/" };
    vcl::TBitBtn BitBtn1 { 80, 144, 105, 33, vcl::TBitBtnKind::OK };

    void BitBtn1Click();
};

extern TFormAbout* FormAbout;

}
