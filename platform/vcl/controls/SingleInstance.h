// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - one running copy of the program per folder.
//
// The program keeps its state in the folder it runs from, so two copies
// running from one folder would step on each other. The first copy holds a
// lock on the folder for its whole run (nothing is written to the folder
// for it) and owns an X selection named after the folder, through which a
// later copy asks it to bring its window to the front.
#pragma once

#include <string>

namespace vcl {

class TSingleInstance {
public:
    // Takes the folder's lock for the program called `program`, when no
    // other copy holds it. Needs the display open. A folder that cannot be
    // opened is not locked, and the copy counts as the first.
    TSingleInstance(std::string const& program, std::string const& folder);
    ~TSingleInstance();
    TSingleInstance(TSingleInstance const&) = delete;
    TSingleInstance& operator=(TSingleInstance const&) = delete;

    // Whether this copy is the only one running from the folder.
    bool First() const { return m_first; }

    // For a later copy: asks the first one to raise its windows. False when
    // it does not answer on this display within the time given (it may run
    // on another display, or still be starting).
    bool RaiseFirst(double seconds = 3) const;

private:
    static int handle_event(int event);

    bool m_first = true;
    int m_lock = -1; // the folder, open and locked by the first copy
    unsigned long m_selection = 0; // the folder's selection atom
    unsigned long m_window = 0; // the first copy's selection owner
};

}
