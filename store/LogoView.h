// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the logo store needs of the main window.
//
// The window owns the three preview pictures, the chooser panel that gives
// the chosen file, and the two mode switches. The store reaches them only
// through this interface, so it runs and is tested with no window.
#pragma once

#include "store/LogoSlots.h"

#include <string>
#include <vector>

namespace vcl {
class TPicture;
}

namespace store {

// What the user chose for a bitmap the boot screen cannot show.
enum class NotALogoAnswer {
    MakeLogo,   // make a logo of the picture and write that
    WriteAsItIs,
    Cancel,     // write nothing
};

class LogoView {
public:
    virtual ~LogoView() = default;

    // The picture of a slot's preview control.
    virtual vcl::TPicture& Preview(Slot slot) = 0;
    // The full path of the file selected in the chooser's file list, in the
    // system code page; empty when nothing is selected.
    virtual std::string ChosenFileName() = 0;
    // The choosing mode. Leaves the change flags alone.
    virtual void ShowChooser() = 0;
    // The idle mode; ends by clearing the change flags of the store's
    // RunState.
    virtual void HideChooser() = 0;
    // Asks what to do with a chosen bitmap that the boot screen cannot
    // show, in the paragraphs given (system code page), before anything is
    // written.
    virtual NotALogoAnswer AskAboutNotALogo(std::vector<std::string> const& paragraphs) = 0;
    // Asks whether to make a logo of a chosen file that is no bitmap the
    // picture object reads but a picture that can be made into one: Make
    // Logo or Cancel, since the file as it is would be no logo at all.
    // Cancels unless a view asks.
    virtual NotALogoAnswer AskAboutPicture(std::vector<std::string> const&) { return NotALogoAnswer::Cancel; }
};

}
