// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RunState.h"

namespace store {

// Maps a slot to its change flag, by reference for writing or by value for reading.
bool& RunState::ChangeFlag(Slot slot)
{
    switch (slot) {
    case Slot::StartUp: return ChangeStartUp;
    case Slot::Shutting: return ChangeShutting;
    case Slot::Off: return ChangeOff;
    }
    return ChangeOff;
}

bool RunState::ChangeFlag(Slot slot) const
{
    // Without the cast this would call itself; the flag is only read.
    return const_cast<RunState&>(*this).ChangeFlag(slot);
}

}
