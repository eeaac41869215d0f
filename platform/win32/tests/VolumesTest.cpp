// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the drives: mapped letters, kinds, labels, and drives that
// are not there.
#include "platform/win32/Windows.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using win32::TempDrives;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

// Checks what the volume calls report for drives in three states: mapped with a root folder,
// mapped with the folder removed, and not mapped. Each test builds its own drives in temporary
// folders and goes through tables of cases. Where the error code matters, the last error is first
// set to Untouched, so that a call that leaves it alone can be told from one that sets it. The
// result and that error are then compared as one Outcome.
TEST(Volumes, DrivesAndTheirKinds)
{
    TempDrives drives({ 'c', 'd', 'e' });
    // Only the folder goes; the letter stays mapped. So e keeps its bit in the mask (4 + 8 + 16 =
    // 28) and counts as removable below.
    std::filesystem::remove(drives.root('e'));
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4));

    struct Case {
        char const* root;
        UINT expected;
    };
    // A null root stands for the current drive, and "C:" passes without its backslash. A folder
    // below the root, an unmapped letter and an empty string are all no root.
    std::vector<Case> const cases = {
        { "c:\\", DRIVE_FIXED },
        { "C:", DRIVE_FIXED },
        { nullptr, DRIVE_FIXED },
        { "e:\\", DRIVE_REMOVABLE },
        { "q:\\", DRIVE_NO_ROOT_DIR },
        { "c:\\windows", DRIVE_NO_ROOT_DIR },
        { "", DRIVE_NO_ROOT_DIR },
    };
    // Memory and network kinds count as fixed; other values pass unchanged, so removable and
    // missing drives are still told apart.
    auto const host_kind = [](UINT type) { return type == DRIVE_RAMDISK || type == DRIVE_REMOTE ? DRIVE_FIXED : type; };
    for (Case const& c : cases) {
        // The temporary folder may lie on a memory or network file system;
        // what matters here is that a mapped, present drive is one.
        EXPECT_EQ(host_kind(GetDriveTypeA(c.root)), c.expected) << (c.root ? c.root : "(null)");
    }

    win32::use_drive_map({ { 'c', drives.root('c') }, { 'p', "/proc" }, { 's', "/dev/shm" } });
    EXPECT_EQ(GetDriveTypeA("p:\\"), DRIVE_FIXED) << "procfs";
    // A host need not have /dev/shm, so its kind is checked only where the folder exists.
    if (std::filesystem::is_directory("/dev/shm")) {
        EXPECT_EQ(GetDriveTypeA("s:\\"), DRIVE_RAMDISK) << "/dev/shm";
    }
}

TEST(Volumes, LabelIsTheFirstLineOfTheLabelFile)
{
    TempDrives drives({ 'c', 'd' });
    // The two UTF-8 bytes C3 A8 must come back as the single code page byte E8, and the label must
    // stop before the carriage return.
    TempDrives::write_file(drives.host_path('c', ".Windows-Label"), "Syst\xC3\xA8me\r\nsecond line\n");

    struct Case {
        char const* root;
        DWORD size;
        Outcome expected;
        char const* label;
    };
    // A size of 5 leaves room for four characters and the terminator, so the label is cut to
    // "Syst" and the call still succeeds.
    std::vector<Case> const cases = {
        { "c:\\", MAX_PATH, { TRUE, Untouched }, "Syst\xE8me" },
        { "d:\\", MAX_PATH, { TRUE, Untouched }, "" },
        { "c:\\", 5, { TRUE, Untouched }, "Syst" },
        { "q:\\", MAX_PATH, { FALSE, ERROR_PATH_NOT_FOUND }, "" },
        { "c:\\windows\\", MAX_PATH, { FALSE, ERROR_DIR_NOT_ROOT }, "" },
    };
    for (Case const& c : cases) {
        // Zeroed anew for each case, so a failed call that writes no label compares equal to the
        // empty string.
        std::array<char, MAX_PATH> label {};
        std::array<char, MAX_PATH> file_system {};
        DWORD serial = 0;
        DWORD max_component = 0;
        DWORD flags = 0;
        SetLastError(Untouched);
        Outcome const got = outcome(static_cast<DWORD>(GetVolumeInformationA(
            c.root, label.data(), c.size, &serial, &max_component, &flags, file_system.data(), MAX_PATH)));
        EXPECT_EQ(got, c.expected) << c.root;
        EXPECT_STREQ(label.data(), c.label) << c.root;
        if (got.ret) {
            EXPECT_EQ(max_component, 255u) << c.root;
        }
    }
}

// A mapped drive whose root folder is missing is a drive with no medium:
// every name on it fails with 21. A letter that is not mapped fails with 3.
TEST(Volumes, DrivesThatAreNotThereFailEveryCall)
{
    TempDrives drives({ 'c', 'e' });
    TempDrives::write_file(drives.host_path('c', "a.txt"), "A");
    std::filesystem::remove(drives.root('e'));

    // Turns the handle into a plain result. An unexpected success closes the handle and gives
    // TRUE, which the comparison with FALSE then reports.
    auto open = [](LPCSTR name) {
        HANDLE const file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        return file == INVALID_HANDLE_VALUE ? FALSE : CloseHandle(file);
    };
    auto list = [](LPCSTR name) {
        WIN32_FIND_DATAA data {};
        HANDLE const find = FindFirstFileA(name, &data);
        return find == INVALID_HANDLE_VALUE ? FALSE : FindClose(find);
    };
    // The failure value is kept per call because GetFileAttributesA fails with
    // INVALID_FILE_ATTRIBUTES, not FALSE.
    struct Call {
        char const* name;
        std::function<DWORD(LPCSTR)> call;
        DWORD failed;
    };
    // The copies and the move have their other end on the working drive c, so only the name under
    // test can make them fail.
    std::vector<Call> const calls = {
        { "GetFileAttributesA", [](LPCSTR n) { return GetFileAttributesA(n); }, INVALID_FILE_ATTRIBUTES },
        { "CreateDirectoryA", [](LPCSTR n) { return static_cast<DWORD>(CreateDirectoryA(n, nullptr)); }, FALSE },
        { "RemoveDirectoryA", [](LPCSTR n) { return static_cast<DWORD>(RemoveDirectoryA(n)); }, FALSE },
        { "DeleteFileA", [](LPCSTR n) { return static_cast<DWORD>(DeleteFileA(n)); }, FALSE },
        { "SetCurrentDirectoryA", [](LPCSTR n) { return static_cast<DWORD>(SetCurrentDirectoryA(n)); }, FALSE },
        { "CopyFileA to", [](LPCSTR n) { return static_cast<DWORD>(CopyFileA("c:\\a.txt", n, FALSE)); }, FALSE },
        { "CopyFileA from", [](LPCSTR n) { return static_cast<DWORD>(CopyFileA(n, "c:\\b.txt", FALSE)); }, FALSE },
        { "MoveFileA", [](LPCSTR n) { return static_cast<DWORD>(MoveFileA("c:\\a.txt", n)); }, FALSE },
        { "CreateFileA", [open](LPCSTR n) { return static_cast<DWORD>(open(n)); }, FALSE },
        { "FindFirstFileA", [list](LPCSTR n) { return static_cast<DWORD>(list(n)); }, FALSE },
    };
    struct Drive {
        char const* name;
        DWORD error;
    };
    for (Drive const drive : { Drive { "e:\\x", ERROR_NOT_READY }, Drive { "q:\\x", ERROR_PATH_NOT_FOUND } }) {
        for (Call const& call : calls) {
            SetLastError(Untouched);
            EXPECT_EQ(outcome(call.call(drive.name)), (Outcome { call.failed, drive.error })) << call.name << "(" << drive.name << ")";
        }
    }
    // After ten calls on each of two drives, a.txt must not have moved, no b.txt may be left
    // behind, and e's folder must not have been created again.
    EXPECT_EQ(TempDrives::list_folder(drives.root('c')), std::vector<std::string> { "a.txt" });
    EXPECT_FALSE(TempDrives::exists(drives.root('e')));
}

}
