// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - where a volume's errno becomes a Win32 failure.
#include "platform/win32/volumes/VolumeFailure.h"

#include "platform/win32/Types.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/rules/ErrnoMap.h"

#include <cerrno>
#include <utility>

namespace win32 {

namespace {

// Hands a sentence from the failing volume to the layer above beside a plain int errno:
// refuse_with() stores it, and failure_from_errno() uses it up.
struct KeptSentence {
    int error_number = 0;
    std::string utf8;
};

thread_local KeptSentence kept;

DWORD code_for(int error_number, ErrnoUse use)
{
    switch (use) {
    case ErrnoUse::Plain:
        break;
    case ErrnoUse::FolderOnTheWay:
        if (error_number == ENOENT || error_number == ENOTDIR)
            return ERROR_PATH_NOT_FOUND;
        break;
    case ErrnoUse::Create:
        if (error_number == EEXIST)
            return ERROR_FILE_EXISTS;
        if (error_number == ENOENT)
            return ERROR_PATH_NOT_FOUND;
        break;
    }
    // Errnos the chosen use doesn't single out end here too, such as EACCES under Create.
    return error_from_errno(error_number);
}

}

int refuse_with(int error_number, std::string utf8_sentence)
{
    // Replaces whatever an earlier refusal on this thread left, even when the new sentence is
    // empty.
    kept = { error_number, std::move(utf8_sentence) };
    return error_number;
}

Failure failure_from_errno(int error_number, ErrnoUse use)
{
    Failure failure { code_for(error_number, use), {} };
    if (kept.error_number == error_number && error_number != 0 && !kept.utf8.empty())
        failure.sentence = code_page_from_utf8(kept.utf8);
    // Cleared on a mismatch too: after ENOSPC was kept, asking about EIO drops its sentence, and
    // asking about ENOSPC next gives the code alone.
    forget_volume_sentence();
    return failure;
}

void forget_volume_sentence()
{
    kept = {};
}

}
