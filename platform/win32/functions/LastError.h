// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - setting the last error from inside the file layer.
#pragma once

#include "platform/win32/Failure.h"
#include "platform/win32/Types.h"

#include <string>

namespace win32 {

// Sets the last error and gives FALSE, so that a failing call reads
// `return fail(ERROR_ACCESS_DENIED);`.
BOOL fail(DWORD code);
// As fail(), with the sentence (code page) that says why in words, which
// win32::last_failure() gives with the code.
BOOL fail(DWORD code, std::string sentence);

// Sets the last failure whole, code and sentence (as kept before a step
// that must not lose it, such as removing a temporary file).
BOOL fail(Failure const& failure);

// Fails with a volume's errno: the code and the volume's sentence for it
// (volumes/VolumeFailure.h, the one place where errno becomes a code).
BOOL fail_errno(int error_number);

// Every exported function of the layer starts with this: the sentence of
// the call before goes (the code stays, as GetLastError() keeps it).
void begin_call();

}
