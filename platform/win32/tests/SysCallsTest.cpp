// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - failures the host gives, driven through the system-call seam:
// a full disk, a refused open, a rename across file systems.
#include "platform/win32/Windows.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using win32::ScopedSysCalls;
using win32::TempDrives;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

// Replaces single host calls with failing ones and checks which Win32 code the caller gets and
// what is left on the drives. A ScopedSysCalls holds the replacements for the length of a scope; a
// stub that must let some calls through keeps a copy of the real function taken beforehand. Where
// files matter, they are read back after the failure, since the right code alone doesn't show that
// nothing was lost or left behind. The helper below lets a stub pick out one path by its ending,
// whatever host folder the drive lies in.
bool ends_with(std::string const& text, std::string const& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A replaced target is either the old file or the whole new one: each way a
// copy can fail leaves the old target and nothing beside it.
TEST(SysCalls, FailedCopyKeepsTheOldTarget)
{
    struct Case {
        char const* name;
        // Gets the table in force and overwrites entries in it, so it must run while a
        // ScopedSysCalls is alive.
        std::function<void(win32::SysCalls&)> break_calls;
        DWORD error;
    };
    std::vector<Case> const cases = {
        { "disk full part way", [](win32::SysCalls& calls) {
             // Copied before the entry is replaced; calling through the table from inside the stub
             // would call the stub again.
             auto const real_write = calls.write;
             calls.write = [real_write](int fd, void const* buffer, size_t count) -> ssize_t {
                 // Static, so the count lasts from one write to the next. Of the 14 bytes in "NEW
                 // LOGO BYTES" the first write takes 3, and the second fails with the copy partly
                 // written.
                 static int calls_made = 0;
                 if (++calls_made == 1)
                     return real_write(fd, buffer, count < 3 ? count : 3);
                 // Back to zero, so another run through the stub would again begin with a short
                 // write.
                 calls_made = 0;
                 errno = ENOSPC;
                 return -1;
             }; }, ERROR_DISK_FULL },
        { "quota exceeded", [](win32::SysCalls& calls) {
             calls.write = [](int, void const*, size_t) -> ssize_t { errno = EDQUOT; return -1; }; }, ERROR_DISK_FULL },
        { "flush fails", [](win32::SysCalls& calls) {
             // The data has been written by now, yet a copy that can't be flushed must not replace
             // the target.
             calls.fsync = [](int) { errno = EIO; return -1; }; }, ERROR_GEN_FAILURE },
        { "close fails", [](win32::SysCalls& calls) {
             auto const real_close = calls.close;
             // The descriptor is really closed, so the test leaks none; errno is set afterwards
             // because the real close may change it.
             calls.close = [real_close](int fd) { real_close(fd); errno = ENOSPC; return -1; }; }, ERROR_DISK_FULL },
        { "rename refused", [](win32::SysCalls& calls) {
             // The latest point of failure: the new file is complete under its temporary name and
             // has to be removed again.
             calls.rename = [](char const*, char const*) { errno = EACCES; return -1; }; }, ERROR_ACCESS_DENIED },
        { "temporary file refused", [](win32::SysCalls& calls) {
             auto const real_open = calls.open;
             calls.open = [real_open](char const* path, int flags, mode_t mode) {
                 // Only opens that create a file are refused. The source still opens, so the
                 // failure falls on the temporary file and not earlier.
                 if ((flags & O_CREAT) != 0) {
                     errno = EACCES;
                     return -1;
                 }
                 return real_open(path, flags, mode);
             }; }, ERROR_ACCESS_DENIED },
    };
    for (Case const& c : cases) {
        TempDrives drives;
        TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), "OLD LOGO");
        TempDrives::write_file(drives.host_path('c', "temp/new.bmp"), "NEW LOGO BYTES");
        {
            // The scope ends before the files are checked, so those checks aren't subject to the
            // broken calls.
            ScopedSysCalls scoped;
            c.break_calls(*scoped);
            SetLastError(Untouched);
            EXPECT_EQ(outcome(static_cast<DWORD>(CopyFileA("c:\\temp\\new.bmp", "c:\\windows\\logow.sys", FALSE))),
                (Outcome { FALSE, c.error })) << c.name;
        }
        EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "windows/logow.sys")), "OLD LOGO") << c.name;
        // A temporary file left behind would show up here as a second name.
        EXPECT_EQ(TempDrives::list_folder(drives.host_path('c', "windows")), std::vector<std::string> { "logow.sys" }) << c.name;
    }
}

// How the host's errno values reach the caller, through a refused open.
TEST(SysCalls, ErrnoBecomesTheWin32Code)
{
    struct Case {
        int error_number;
        DWORD expected;
    };
    // Several errno values may share one code, as EMFILE and ENFILE do. The last row holds the
    // fallback: a value without an entry of its own becomes ERROR_GEN_FAILURE.
    std::vector<Case> const cases = {
        { EACCES, ERROR_ACCESS_DENIED },
        { EPERM, ERROR_ACCESS_DENIED },
        { EROFS, ERROR_WRITE_PROTECT },
        { EMFILE, ERROR_TOO_MANY_OPEN_FILES },
        { ENFILE, ERROR_TOO_MANY_OPEN_FILES },
        { ENOSPC, ERROR_DISK_FULL },
        { EDQUOT, ERROR_DISK_FULL },
        { ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE },
        { EIO, ERROR_GEN_FAILURE },
        { EBUSY, ERROR_BUSY },
        { ETXTBSY, ERROR_SHARING_VIOLATION },
        { ELOOP, ERROR_CANT_RESOLVE_FILENAME },
        { ENOMEM, ERROR_NOT_ENOUGH_MEMORY },
        // One the table lacks.
        { EHOSTDOWN, ERROR_GEN_FAILURE },
    };
    // One set of drives serves all rows, because every open is refused and so no row can create
    // the file.
    TempDrives drives;
    for (Case const& c : cases) {
        ScopedSysCalls scoped;
        scoped->open = [&c](char const*, int, mode_t) { errno = c.error_number; return -1; };
        SetLastError(Untouched);
        // CREATE_ALWAYS accepts a missing file, so that x.txt doesn't exist is no reason to fail
        // before the open.
        HANDLE const file = CreateFileA("c:\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << "errno " << c.error_number;
        EXPECT_EQ(GetLastError(), c.expected) << "errno " << c.error_number;
    }
}

// The same errno can mean different things to different calls: EBUSY is ERROR_BUSY from a refused
// open but ERROR_SHARING_VIOLATION from RemoveDirectoryA. The rows share one folder, which works
// only because each call must fail and change nothing.
TEST(SysCalls, FolderCallsNameTheirOwnCodes)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "dir/f.txt"), "F");
    struct Case {
        char const* name;
        std::function<void(win32::SysCalls&)> break_calls;
        // Gives FALSE for failure whatever the API returns, so GetFileAttributesA, which returns a
        // mask, is first compared with its invalid value.
        std::function<BOOL()> call;
        DWORD error;
    };
    // POSIX lets rmdir report a folder with entries as EEXIST or ENOTEMPTY, so EEXIST here must
    // not come out as "already exists".
    std::vector<Case> const cases = {
        { "mkdir on a full disk", [](win32::SysCalls& calls) { calls.mkdir = [](char const*, mode_t) { errno = ENOSPC; return -1; }; },
            [] { return CreateDirectoryA("c:\\new", nullptr); }, ERROR_DISK_FULL },
        { "mkdir refused", [](win32::SysCalls& calls) { calls.mkdir = [](char const*, mode_t) { errno = EACCES; return -1; }; },
            [] { return CreateDirectoryA("c:\\new", nullptr); }, ERROR_ACCESS_DENIED },
        { "rmdir of a folder in use", [](win32::SysCalls& calls) { calls.rmdir = [](char const*) { errno = EBUSY; return -1; }; },
            [] { return RemoveDirectoryA("c:\\dir"); }, ERROR_SHARING_VIOLATION },
        { "rmdir told not empty by EEXIST", [](win32::SysCalls& calls) { calls.rmdir = [](char const*) { errno = EEXIST; return -1; }; },
            [] { return RemoveDirectoryA("c:\\dir"); }, ERROR_DIR_NOT_EMPTY },
        { "unlink refused", [](win32::SysCalls& calls) { calls.unlink = [](char const*) { errno = EPERM; return -1; }; },
            [] { return DeleteFileA("c:\\dir\\f.txt"); }, ERROR_ACCESS_DENIED },
        { "folder that cannot be searched", [](win32::SysCalls& calls) {
             auto const real_stat = calls.stat;
             calls.stat = [real_stat](char const* path, struct stat* info) {
                 // Refuses just this one path, so lookups of the drive and of "dir" still succeed.
                 // The file doesn't exist, so without the stub the answer would be that it wasn't
                 // found.
                 if (ends_with(path, "/dir/x.txt")) {
                     errno = EACCES;
                     return -1;
                 }
                 return real_stat(path, info);
             }; },
            [] { return static_cast<BOOL>(GetFileAttributesA("c:\\dir\\x.txt") != INVALID_FILE_ATTRIBUTES); }, ERROR_ACCESS_DENIED },
        { "rename across file systems without copying", [](win32::SysCalls& calls) {
             // The flags are 0, without MOVEFILE_COPY_ALLOWED, so there is no copy to fall back on
             // and the refusal is final.
             calls.rename = [](char const*, char const*) { errno = EXDEV; return -1; }; },
            [] { return MoveFileExA("c:\\dir", "c:\\moved", 0); }, ERROR_NOT_SAME_DEVICE },
        { "folder moved across file systems", [](win32::SysCalls& calls) {
             // MoveFileA may copy a file to another volume, but not a folder, so this fails even
             // without flags that forbid copying.
             calls.rename = [](char const*, char const*) { errno = EXDEV; return -1; }; },
            [] { return MoveFileA("c:\\dir", "c:\\moved"); }, ERROR_NOT_SAME_DEVICE },
    };
    for (Case const& c : cases) {
        ScopedSysCalls scoped;
        c.break_calls(*scoped);
        SetLastError(Untouched);
        EXPECT_EQ(outcome(static_cast<DWORD>(c.call())), (Outcome { FALSE, c.error })) << c.name;
    }
    // After all the rows "dir" and its file are still there, and neither "new" nor "moved" was
    // made.
    EXPECT_EQ(TempDrives::list_folder(drives.root('c')), std::vector<std::string> { "dir" });
    EXPECT_EQ(TempDrives::list_folder(drives.host_path('c', "dir")), std::vector<std::string> { "f.txt" });
}

// MoveFileA may copy a file to another file system and remove the original;
// the copy is as whole as CopyFileA's.
TEST(SysCalls, MoveAcrossFileSystemsCopiesTheFile)
{
    TempDrives drives({ 'c', 'd' });
    TempDrives::write_file(drives.host_path('c', "a.txt"), "MOVED");
    ScopedSysCalls scoped;
    auto const real_rename = scoped->rename;
    // Stands in for the border between file systems, so the test doesn't depend on where the two
    // drives really lie.
    scoped->rename = [real_rename](char const* from, char const* to) {
        // Only the copy's own rename, inside the target folder, may happen.
        std::string const source = from;
        // Looks at the last part of the source path. For the move itself that is "a.txt", which
        // gets EXDEV and forces a copy; the copy's temporary name passes, so it can be renamed to
        // "B.txt". Refusing both would make the move fail. A path without a slash is taken whole,
        // as npos + 1 is 0.
        if (!win32::is_temporary_name(source.substr(source.rfind('/') + 1))) {
            errno = EXDEV;
            return -1;
        }
        return real_rename(from, to);
    };
    EXPECT_TRUE(MoveFileA("c:\\a.txt", "d:\\B.txt")) << "error " << GetLastError();
    EXPECT_FALSE(TempDrives::exists(drives.host_path('c', "a.txt")));
    EXPECT_EQ(TempDrives::read_file(drives.host_path('d', "B.txt")), "MOVED");
    // Only the final name may remain, in the spelling the caller gave and with no temporary file
    // beside it.
    EXPECT_EQ(TempDrives::list_folder(drives.root('d')), std::vector<std::string> { "B.txt" });
}

// WriteFile takes what the host accepts in pieces and reports, on a full
// disk, how much reached the file.
TEST(SysCalls, WriteFileLoopsOverShortWritesUntilTheDiskIsFull)
{
    struct Case {
        char const* name;
        // How many bytes the host accepts before it reports a full disk.
        std::size_t room;
        BOOL ret;
        DWORD error;
        DWORD written;
    };
    std::vector<Case> const cases = {
        { "room for all", 100, TRUE, Untouched, 10 },
        { "room for seven", 7, FALSE, ERROR_DISK_FULL, 7 },
        { "no room", 0, FALSE, ERROR_DISK_FULL, 0 },
    };
    for (Case const& c : cases) {
        TempDrives drives;
        // Opened before the seam is changed, so only WriteFile meets the stub.
        HANDLE const file = CreateFileA("c:\\out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // A copy to count down, since the row is const; the stub holds it by reference, so it must
        // outlive the scope.
        std::size_t room = c.room;
        BOOL ret = FALSE;
        // A value no row expects, so the "no room" row proves that WriteFile stores 0 and doesn't
        // just leave the count alone.
        DWORD written = 12345;
        {
            ScopedSysCalls scoped;
            auto const real_write = scoped->write;
            // Two bytes at a time, until the room is used up.
            scoped->write = [real_write, &room](int fd, void const* buffer, size_t count) -> ssize_t {
                if (room == 0) {
                    errno = ENOSPC;
                    return -1;
                }
                // With room for seven the pieces are 2, 2, 2 and 1, and the fifth write finds no
                // room. With room for 100, five writes of 2 finish the ten bytes.
                size_t const piece = std::min({ count, room, size_t { 2 } });
                ssize_t const put = real_write(fd, buffer, piece);
                room -= static_cast<size_t>(put);
                return put;
            };
            SetLastError(Untouched);
            ret = WriteFile(file, "0123456789", 10, &written, nullptr);
        }
        // Must come before CloseHandle, which may set the last error itself.
        EXPECT_EQ((Outcome { static_cast<DWORD>(ret), GetLastError() }), (Outcome { static_cast<DWORD>(c.ret), c.error })) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        CloseHandle(file);
        // The count reported must match what is on the disk: 7 means the file holds just
        // "0123456".
        EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "out.bin")), std::string("0123456789").substr(0, c.written)) << c.name;
    }
}

}
