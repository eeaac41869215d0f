// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the logo store needs of the main window.
//
// The window owns the three preview pictures, the chooser panel that gives
// the chosen file, and the two mode switches. The store reaches them only
// through this interface, so it runs and is tested with no window.
#pragma once

#include "store/LogoSlots.h"

#include <string>

namespace vcl {
class TPicture;
}

namespace store {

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
};

}
