// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a copy of scratch data: made as CopyFileA makes it, never half
// written, but not waited for on the disk.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/ScratchCopy.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace {

using win32::TempDrives;

// Puts CopyFileA and copy_scratch_file through the same steps: they must agree on results, last
// errors and file contents, and differ only in whether fsync is called. Fresh drives for each
// function keep one run's files out of the next. The steps build on each other, as the first copy
// leaves "logo" in the target and the full-disk step expects to find it there still.
TEST(ScratchCopy, CopiesAsCopyFileDoesWithoutWaitingForTheDisk)
{
    struct Case {
        char const* call;
        std::function<BOOL(LPCSTR, LPCSTR, BOOL)> copy;
        bool flushes;
    };
    std::vector<Case> const cases = {
        { "CopyFileA", CopyFileA, true },
        { "copy_scratch_file", win32::copy_scratch_file, false },
    };
    for (Case const& c : cases) {
        TempDrives drives;
        TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), "logo");
        TempDrives::write_file(drives.host_path('c', "temp/LOGOW.BMP"), "older copy");
        TempDrives::write_file(drives.host_path('c', "temp/locked.bmp"), "locked");
        TempDrives::make_read_only(drives.host_path('c', "temp/locked.bmp"));
        int flushes = 0;
        {
            win32::ScopedSysCalls calls;
            // The capture takes the real fsync before the assignment replaces it, so the count is
            // added and the flush still happens.
            calls->fsync = [&flushes, real = calls->fsync](int fd) {
                ++flushes;
                return real(fd);
            };
            EXPECT_TRUE(c.copy("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", FALSE)) << c.call;
        }
        // Only whether a flush happened matters, so a change in their number doesn't break the
        // test.
        EXPECT_EQ(flushes > 0, c.flushes) << c.call << ": " << flushes << " flushes";
        // An existing copy in another spelling is overwritten and keeps it.
        EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "temp/LOGOW.BMP")), "logo") << c.call;

        // Cleared once only: the three failures that follow expect three different codes, so a
        // code left by the one before can't pass for the next.
        SetLastError(0);
        EXPECT_FALSE(c.copy("c:\\windows\\missing.sys", "c:\\temp\\new.bmp", FALSE)) << c.call;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << c.call;
        EXPECT_FALSE(c.copy("c:\\windows\\logow.sys", "c:\\temp\\locked.bmp", FALSE)) << c.call;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.call;
        EXPECT_FALSE(c.copy("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", TRUE)) << c.call;
        EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS) << c.call;

        // A disk that fills part way leaves the older copy whole.
        TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), std::string(100000, 'n'));
        {
            win32::ScopedSysCalls calls;
            // Fails from the first write on, so none of the new bytes reach the host.
            calls->write = [](int, void const*, size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
            EXPECT_FALSE(c.copy("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", FALSE)) << c.call;
        }
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL) << c.call;
        EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "temp/LOGOW.BMP")), "logo") << c.call;
        // Shows that the failed copy left no temporary file, and that the earlier copy from a
        // missing source made no "new.bmp".
        EXPECT_EQ(TempDrives::list_folder(drives.host_path('c', "temp")),
            (std::vector<std::string> { "LOGOW.BMP", "locked.bmp" })) << c.call;
    }
}

}
