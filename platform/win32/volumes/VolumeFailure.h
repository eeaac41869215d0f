// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a volume's failure, as the layer above reports it.
//
// Inside a volume a failure is an errno (Volume.h). Some failures need
// words as well: an image in use by a virtual machine, an image the user
// may not write, a full image. The volume that knows gives its errno
// through refuse_with(), which keeps the sentence for the calling thread
// beside that errno; the layer turns the errno into the Win32 code, here
// and only here, and takes the sentence with it into one win32::Failure.
//
// The sentence is kept for one call of the layer only: every exported
// function starts by forgetting it (forget_volume_sentence()), and turning
// the errno into a failure takes it. A sentence kept with another errno
// than the one turned is not this failure's, and is not given.
#pragma once

#include "platform/win32/Failure.h"

#include <string>

namespace win32 {

// How the call that failed reads an errno where Win32 gives a cause more
// than one code.
enum class ErrnoUse {
    // The code of the errno table (rules/ErrnoMap.h).
    Plain,
    // A folder on the way to a name: missing, or a file, is 3.
    FolderOnTheWay,
    // A file opened to be created: a name already there is 80, a folder
    // gone since the name was resolved 3.
    Create,
};

// Gives `error_number`, keeping `utf8_sentence` as what this failure means
// for the user: `return refuse_with(ETXTBSY, image + " is in use ...");`.
int refuse_with(int error_number, std::string utf8_sentence);

// The failure a volume's errno is: its Win32 code, with the sentence (code
// page) the volume kept with that very errno during this call, if any.
Failure failure_from_errno(int error_number, ErrnoUse use = ErrnoUse::Plain);

// Forgets the kept sentence; every exported function starts with this.
void forget_volume_sentence();

}
