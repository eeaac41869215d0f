// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the About window.
#include "ui/UnitAbout.h"

namespace ui {

TFormAbout* FormAbout = nullptr;

TFormAbout::TFormAbout()
    : TForm(269, 187, "About Quorvane")
{
    Label1.Alignment = vcl::TAlignment::Center;
    Label1.Font = vcl::MsSansSerif(-16, true);
    Label5.Alignment = vcl::TAlignment::Center;
    Label5.TextColor = vcl::colors::Blue;
    end();

    // No title-bar buttons: the window closes by OK or Enter only.
    BorderIcons = false;
    DefaultButton = &BitBtn1;
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
}

void TFormAbout::BitBtn1Click()
{
    Close();
}

}
