// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - why a call of the file layer failed, as one value.
//
// A Win32 error code says that a call failed; for a drive that is a disk
// image it often cannot say why in words a user can act on (the image is
// in use by a virtual machine, its disk is full). The layer makes one value
// of both where the failure is known. Every exported function of the layer
// starts with no sentence, so a sentence never outlives the call that made
// it, and never stands under the report of a later, unrelated failure.
#pragma once

#include "platform/win32/Types.h"

#include <string>

namespace win32 {

struct Failure {
    // The Win32 error code, as GetLastError() gives it; ERROR_SUCCESS when
    // nothing failed.
    DWORD code = 0;
    // What the layer can add to the code, in the code page: why a drive or
    // a disk image could not be used, and what to do. Empty when it has
    // nothing to add.
    std::string sentence;

    bool failed() const { return code != 0; }
};

// The calling thread's last failure in the file layer: GetLastError()'s
// code, with the sentence made for that failure by the call that failed.
Failure last_failure();

}
