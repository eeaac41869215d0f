// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the last error of the calling thread, as Win32 keeps it.
#include "platform/win32/functions/LastError.h"

#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"
#include "platform/win32/volumes/VolumeFailure.h"

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;
// The sentence made for the last failure, kept with its code.
thread_local std::string last_sentence;

}

DWORD GetLastError()
{
    return last_error;
}

void SetLastError(DWORD code)
{
    // A new code is a new failure: the sentence of the one before goes.
    last_error = code;
    last_sentence.clear();
}

namespace win32 {

BOOL fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

BOOL fail(DWORD code, std::string sentence)
{
    SetLastError(code);
    last_sentence = std::move(sentence);
    return FALSE;
}

Failure last_failure()
{
    if (last_error == ERROR_SUCCESS)
        return {};
    return { last_error, last_sentence };
}

BOOL fail(Failure const& failure)
{
    return fail(failure.code, failure.sentence);
}

BOOL fail_errno(int error_number)
{
    return fail(failure_from_errno(error_number));
}

void begin_call()
{
    last_sentence.clear();
    forget_volume_sentence();
}

}
