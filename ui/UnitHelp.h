// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the Help window: six lines of instructions and OK.
#pragma once

#include "platform/vcl/controls/BitBtn.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Label.h"

namespace ui {

// Lays out fixed instructions as one-line labels above an OK button, whose click the constructor
// ties to BitBtn1Click.
class TFormHelp : public vcl::TForm {
public:
    TFormHelp();

    // The sentences run on from label to label, and a label holds one line only. Reworded text
    // must still fit the third number, the box's width, so move words to the next label or widen
    // the box and the form.
    vcl::TLabel Label1 { 8, 8, 421, 13,
        "Quorvane is very easy to use. Simply double click the logo you want to change" };
    vcl::TLabel Label2 { 8, 24, 408, 13,
        "and then use the directory boxes that appear to locate the new BMP file, and click OK." };
    vcl::TLabel Label3 { 8, 56, 331, 13, "The BMP that you select must be the correct size (ie 320 x 400 pixels)." };
    vcl::TLabel Label4 { 8, 88, 410, 13,
        "The first time you run Quorvane, back-up copies of your original logo files are" };
    vcl::TLabel Label5 { 8, 104, 396, 13,
        "made. These are stored in the 'original' directory where you installed this program. To" };
    vcl::TLabel Label6 { 8, 120, 300, 13, "restore these back-up files, click the 'Restore Back-Ups' button." };
    vcl::TBitBtn BitBtn1 { 144, 152, 129, 33, vcl::TBitBtnKind::OK };

    void BitBtn1Click();
};

extern TFormHelp* FormHelp;

}
