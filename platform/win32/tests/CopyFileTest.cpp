// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - CopyFileA: waited for on the disk, never half written.
#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using win32::TempDrives;

// A change a host folder refuses (its file system mounted read-only, or no
// right to write there) says in words where and what to do; a refused read
// is only its code.
TEST(HostFolder, ARefusedChangeSaysWhereAndWhatToDo)
{
    // One row: `refuse` edits the system call table before `call` runs, and `code` and `words` are
    // checked against what the failed call left behind.
    struct Case {
        char const* name;
        std::function<void(win32::SysCalls&)> refuse;
        std::function<BOOL()> call;
        DWORD code;
        char const* words; // nullptr: no sentence
    };
    // Gives back a `refuse` function for open. With `writes` true only the opens that may change
    // something fail, so a copy can still open its source and meets the refusal at its
    // destination. With false only plain reads fail.
    auto const refused_open = [](int error_number, bool writes) {
        return [error_number, writes](win32::SysCalls& calls) {
            // `real` takes the table's entry before the assignment replaces it. Looked up at call
            // time instead, the new function would call itself without end.
            calls.open = [real = calls.open, error_number, writes](char const* path, int flags, mode_t mode) {
                // O_RDONLY is no bit of its own, so the access mode is masked out and compared.
                // O_CREAT counts as a change whatever the mode, since it may add a name to the
                // folder.
                bool const changes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0;
                // Opens of folders go through in either case, so the refusal falls on the file
                // itself and not on a folder opened on the way to it.
                if (changes == writes && (flags & O_DIRECTORY) == 0) {
                    errno = error_number;
                    return -1;
                }
                return real(path, flags, mode);
            };
        };
    };
    Case const cases[] = {
        { "a folder made on a read-only mount",
            [](win32::SysCalls& calls) {
                calls.mkdir = [](char const*, mode_t) {
                    errno = EROFS;
                    return -1;
                };
            },
            [] { return CreateDirectoryA("c:\\new", nullptr); }, ERROR_WRITE_PROTECT, "is on a file system mounted read-only" },
        { "a file deleted without the right",
            [](win32::SysCalls& calls) {
                calls.unlink = [](char const*) {
                    errno = EACCES;
                    return -1;
                };
            },
            [] { return DeleteFileA("c:\\old.txt"); }, ERROR_ACCESS_DENIED, "Quorvane may not change" },
        { "a copy onto a read-only mount", refused_open(EROFS, true),
            [] { return CopyFileA("c:\\old.txt", "c:\\copy.txt", FALSE); }, ERROR_WRITE_PROTECT, "then try again" },
        { "a file opened for reading without the right", refused_open(EACCES, false),
            [] {
                // CreateFileA fails with INVALID_HANDLE_VALUE, which is not zero, so it is turned
                // into FALSE for the shared check. An open that wrongly succeeds gives its handle
                // back and fails the case.
                HANDLE const file = CreateFileA("c:\\old.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                return file != INVALID_HANDLE_VALUE ? CloseHandle(file) : FALSE;
            },
            ERROR_ACCESS_DENIED, nullptr },
    };
    for (Case const& c : cases) {
        TempDrives drives;
        // Written before the system calls are replaced, or the refusal would hit the set-up.
        TempDrives::write_file(drives.host_path('c', "old.txt"), "OLD");
        win32::ScopedSysCalls calls;
        c.refuse(*calls);
        // Cleared so that a code left by the row before cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.name;
        win32::Failure const failure = win32::last_failure();
        EXPECT_EQ(failure.code, c.code) << c.name;
        // Without a sentence there is nothing to search for, and `words` must not reach find() as
        // a null pointer.
        if (c.words == nullptr) {
            EXPECT_EQ(failure.sentence, "") << c.name;
            continue;
        }
        // The sentence has to name the host folder behind c:, which is where the user can act.
        EXPECT_NE(failure.sentence.find(drives.root('c')), std::string::npos) << c.name << ": " << failure.sentence;
        EXPECT_NE(failure.sentence.find(c.words), std::string::npos) << c.name << ": " << failure.sentence;
    }
}

TEST(CopyFile, CopiesThroughToTheDiskAndNeverHalfWrites)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), "logo");
    TempDrives::write_file(drives.host_path('c', "temp/LOGOW.BMP"), "older copy");
    TempDrives::write_file(drives.host_path('c', "temp/locked.bmp"), "locked");
    TempDrives::make_read_only(drives.host_path('c', "temp/locked.bmp"));
    // Declared outside the block because the replaced fsync holds a reference to it and the count
    // is read after the block.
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
    // TRUE forbids overwriting. LOGOW.BMP counts as existing although the call spells it in small
    // letters.
    EXPECT_FALSE(CopyFileA("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    // A disk that fills part way leaves the older copy whole.
    TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), std::string(100000, 'n'));
    {
        win32::ScopedSysCalls calls;
        // With every write refused, the older bytes can only survive if the destination is not
        // emptied before the new bytes are down.
        calls->write = [](int, void const*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        EXPECT_FALSE(CopyFileA("c:\\windows\\logow.sys", "c:\\temp\\logow.bmp", FALSE));
    }
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "temp/LOGOW.BMP")), "logo");
    // The exact listing also shows that no partial file stays behind, and that the copy from
    // missing.sys made no new.bmp.
    EXPECT_EQ(TempDrives::list_folder(drives.host_path('c', "temp")),
        (std::vector<std::string> { "LOGOW.BMP", "locked.bmp" }));
}

}
