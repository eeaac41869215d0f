// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the Help window.
#include "ui/UnitHelp.h"

namespace ui {

// Builds the Help window and makes its OK button, also its default button, close it.
TFormHelp* FormHelp = nullptr;

TFormHelp::TFormHelp()
    : TForm(432, 206, "Help For Quorvane")
{
    end();
    DefaultButton = &BitBtn1;
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
}

void TFormHelp::BitBtn1Click()
{
    Close();
}

}
