// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - setting the last error from inside the file layer.
#pragma once

#include "platform/win32/Types.h"

#include <string>

namespace win32 {

// Sets the last error and gives FALSE, so that a failing call reads
// `return fail(ERROR_ACCESS_DENIED);`.
BOOL fail(DWORD code);
// As fail(), with the sentence (code page) that says why in words, which
// win32::last_failure() gives with the code.
BOOL fail(DWORD code, std::string sentence);

// As fail(), with the code the errno table gives for `error_number`.
BOOL fail_errno(int error_number);

}
