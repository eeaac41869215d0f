// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - CopyFileA: waited for on the disk, never half written.
#include "platform/win32/Windows.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using win32::TempDrives;

TEST(CopyFile, CopiesThroughToTheDiskAndNeverHalfWrites)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), "logo");
    TempDrives::write_file(drives.host_path('c', "temp/LOGOW.BMP"), "older copy");
    TempDrives::write_file(drives.host_path('c', "temp/locked.bmp"), "locked");
    TempDrives::make_read_only(drives.host_path('c', "temp/locked.bmp"));
    int flushes = 0;
    {
        win32::ScopedSysCalls calls;
        calls->fsync = [&flushes, real = calls->fsync](int fd) {
            ++flushes;
            return real(fd);
        };
        EXPECT_TRUE(CopyFileA("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", FALSE));
    }
    EXPECT_GT(flushes, 0);
    // An existing copy in another spelling is overwritten and keeps it.
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "temp/LOGOW.BMP")), "logo");

    SetLastError(0);
    EXPECT_FALSE(CopyFileA("c:\\windows\\missing.sys", "c:\\temp\\new.bmp", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileA("c:\\windows\\logow.sys", "c:\\temp\\locked.bmp", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFileA("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    // A disk that fills part way leaves the older copy whole.
    TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), std::string(100000, 'n'));
    {
        win32::ScopedSysCalls calls;
        calls->write = [](int, void const*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        EXPECT_FALSE(CopyFileA("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", FALSE));
    }
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "temp/LOGOW.BMP")), "logo");
    EXPECT_EQ(TempDrives::list_folder(drives.host_path('c', "temp")),
        (std::vector<std::string> { "LOGOW.BMP", "locked.bmp" }));
}

}
