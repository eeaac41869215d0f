// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the host's errno values as Win32 error codes.
#pragma once

#include "platform/win32/Types.h"

namespace win32 {

// The Win32 code for a failed system call's errno, from one table
// (ErrnoMap.cpp). The layer asks it in one place only, where a volume's
// errno becomes a failure with its sentence (volumes/VolumeFailure.h). An errno the table lacks gives ERROR_GEN_FAILURE (31),
// the code Win32 reports for a failure it has no better name for.
//
// Some causes have more than one Win32 code, and the call decides: a missing
// name is 2 here, and the path resolver reports 3 when a folder on the way
// is missing; EEXIST is 183 here and 80 for an exclusive create; ENOTDIR is
// 3 here (a file where a folder was expected on the way) and 267 for
// removing or entering a file as a folder; EBUSY is 170 here and 32 for a
// folder that is in use.
DWORD error_from_errno(int error_number);

}
