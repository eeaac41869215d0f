// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the main window's handlers share for one run.
//
// Nothing of it is saved except what the home record holds.
#pragma once

#include "store/LogoSlots.h"

#include <string>

namespace store {

struct RunState {
    // The folder the program runs from, as the home record holds it;
    // 8-bit, in the system code page.
    std::string HomeDir;
    // The logos the next confirm replaces.
    bool ChangeStartUp = false;
    bool ChangeShutting = false;
    bool ChangeOff = false;
    // Whether this run made the staging folder. The program stages nothing
    // on c: any more, so it stays false; kept for the window's run state.
    bool TempCreated = false;

    bool& ChangeFlag(Slot slot);
    bool ChangeFlag(Slot slot) const;
    void ClearChangeFlags() { ChangeStartUp = ChangeShutting = ChangeOff = false; }
};

}
