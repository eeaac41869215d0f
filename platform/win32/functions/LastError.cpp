// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the last error of the calling thread, as Win32 keeps it.
#include "platform/win32/functions/LastError.h"

#include "platform/win32/Windows.h"
#include "platform/win32/rules/ErrnoMap.h"

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

}

DWORD GetLastError()
{
    return last_error;
}

void SetLastError(DWORD code)
{
    last_error = code;
}

namespace win32 {

BOOL fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

BOOL fail_errno(int error_number)
{
    return fail(error_from_errno(error_number));
}

}
