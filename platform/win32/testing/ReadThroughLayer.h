// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a file read whole through the file layer's own calls, for tests.
#pragma once

#include "platform/win32/Windows.h"

#include <string>

namespace win32::testing {

// The bytes of the file `name` opens to through CreateFileA and ReadFile,
// or "<cannot open: CODE>" or "<cannot read: CODE>" with the error the layer
// gave.
std::string read_through_layer(LPCSTR name);

}
