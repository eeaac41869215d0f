// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a volume's sentence goes with the very failure it was made for.
#include "platform/win32/volumes/VolumeFailure.h"

#include "platform/win32/Types.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// Runs a table of cases against the sentence that refuse_with() keeps until the next failure is
// made. Each case first sets up that shared state, then failure_from_errno() turns an errno into a
// Failure whose code and sentence are both compared. The sentence is expected back only for the
// errno it was given with, and only once; otherwise the code comes alone.
TEST(VolumeFailure, TheSentenceGoesWithItsOwnErrnoOnce)
{
    struct Case {
        char const* name;
        std::function<void()> before;
        // The errno the loop reports, which may differ from the one `before` gave: EROFS kept and
        // EIO asked for must yield no sentence.
        int error_number;
        win32::ErrnoUse use;
        win32::Failure expected;
    };
    Case const cases[] = {
        { "kept with this errno", [] { win32::refuse_with(EROFS, "The disk image x.img may not be written by you."); },
            EROFS, win32::ErrnoUse::Plain, { ERROR_WRITE_PROTECT, "The disk image x.img may not be written by you." } },
        { "kept with another errno", [] { win32::refuse_with(EROFS, "The disk image x.img may not be written by you."); },
            EIO, win32::ErrnoUse::Plain, { ERROR_GEN_FAILURE, "" } },
        { "forgotten at the start of a call",
            [] {
                win32::refuse_with(ETXTBSY, "The disk image x.img is in use.");
                win32::forget_volume_sentence();
            },
            ETXTBSY, win32::ErrnoUse::Plain, { ERROR_SHARING_VIOLATION, "" } },
        { "taken by the failure before",
            [] {
                // The call after this one uses the sentence up, so the loop's own call with the
                // same ENOSPC gets the code alone.
                win32::refuse_with(ENOSPC, "The disk image x.img is full.");
                win32::failure_from_errno(ENOSPC);
            },
            ENOSPC, win32::ErrnoUse::Plain, { ERROR_DISK_FULL, "" } },
        { "a folder on the way", [] {}, ENOENT, win32::ErrnoUse::FolderOnTheWay, { ERROR_PATH_NOT_FOUND, "" } },
        { "a name made meanwhile", [] {}, EEXIST, win32::ErrnoUse::Create, { ERROR_FILE_EXISTS, "" } },
        { "in the code page", [] { win32::refuse_with(EIO, "Caf\xC3\xA9.img could not be changed."); }, EIO,
            win32::ErrnoUse::Plain, { ERROR_GEN_FAILURE, "Caf\xE9.img could not be changed." } },
    };
    for (Case const& c : cases) {
        // The sentence outlives a case, so one left unused could otherwise turn up in the next.
        win32::forget_volume_sentence();
        c.before();
        win32::Failure const failure = win32::failure_from_errno(c.error_number, c.use);
        EXPECT_EQ(failure.code, c.expected.code) << c.name;
        EXPECT_EQ(failure.sentence, c.expected.sentence) << c.name;
    }
}

}
