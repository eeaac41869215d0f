// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - Windows path resolution and the current directories.
#include "platform/win32/rules/Paths.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

using win32::TempDrives;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

// Takes the returned length rather than stopping at the terminator, so a wrong count shows as a
// wrong text. A failed call, returning 0, gives an empty string.
std::string current_directory()
{
    std::array<char, MAX_PATH> buffer {};
    DWORD const length = GetCurrentDirectoryA(MAX_PATH, buffer.data());
    return std::string(buffer.data(), length);
}

enum class Op { Set, Full };

// One step of a run through the calls, in order: SetCurrentDirectoryA with
// the current directory it leaves, or GetFullPathNameA with its buffer and
// file part (null for none).
struct Step {
    Op op;
    char const* name;
    // TRUE or FALSE for Set. For Full it is the length without the terminator: C:\windows gives
    // 10.
    DWORD ret;
    DWORD error;
    // For Set this is checked after a failure too, when the directory must still be the one
    // before. For Full it is not compared when ret is 0.
    char const* text;
    char const* file_part = nullptr;
};

TEST(Paths, ResolveAndChangeDirectoryAsWindowsDoes)
{
    // Drive q: is left out on purpose: changing to it must fail, while resolving a name on it
    // still works.
    TempDrives drives({ 'c', 'd', 'z' });
    TempDrives::make_folder(drives.host_path('c', "probe/sub"));
    TempDrives::write_file(drives.host_path('c', "probe/notadir.txt"), "N");
    TempDrives::make_folder(drives.host_path('z', "tmp"));

    // Every Set row changes what the later rows start from, so the order is part of the test. For
    // example, after C:\probe\sub and then Z:\tmp, the name C:x still resolves against the
    // directory kept for c:, giving C:\probe\sub\x, 12 characters plus 2, while \x goes to the
    // root of z:.
    std::vector<Step> const steps = {
        { Op::Set, "C:\\probe", TRUE, Untouched, "C:\\probe" },
        { Op::Set, "c:\\PROBE", TRUE, Untouched, "c:\\PROBE" },
        { Op::Set, "c:\\PROBE\\SUB", TRUE, Untouched, "c:\\PROBE\\SUB" },
        { Op::Set, "C:\\probe\\", TRUE, Untouched, "C:\\probe" },
        { Op::Set, "C:/probe/sub/", TRUE, Untouched, "C:\\probe\\sub" },
        { Op::Set, "C:\\probe\\sub\\..\\.\\sub\\.", TRUE, Untouched, "C:\\probe\\sub" },
        { Op::Set, "\\probe", TRUE, Untouched, "C:\\probe" },
        { Op::Set, "sub", TRUE, Untouched, "C:\\probe\\sub" },
        { Op::Set, "..", TRUE, Untouched, "C:\\probe" },
        { Op::Set, "C:\\", TRUE, Untouched, "C:\\" },
        { Op::Set, "..", TRUE, Untouched, "C:\\" },
        { Op::Set, "C:\\probe", TRUE, Untouched, "C:\\probe" },
        { Op::Set, "C:\\probe\\missing", FALSE, ERROR_FILE_NOT_FOUND, "C:\\probe" },
        { Op::Set, "C:\\probe\\missing\\deeper", FALSE, ERROR_PATH_NOT_FOUND, "C:\\probe" },
        { Op::Set, "C:\\probe\\notadir.txt", FALSE, ERROR_DIRECTORY, "C:\\probe" },
        { Op::Set, "", FALSE, ERROR_INVALID_NAME, "C:\\probe" },
        { Op::Set, "Q:\\", FALSE, ERROR_PATH_NOT_FOUND, "C:\\probe" },
        { Op::Set, "C:", TRUE, Untouched, "C:\\probe" },
        { Op::Full, "C:\\..\\..\\windows", 10, Untouched, "C:\\windows", "windows" },
        { Op::Full, "sub\\..\\x.txt", 14, Untouched, "C:\\probe\\x.txt", "x.txt" },
        { Op::Full, "\\windows\\x", 12, Untouched, "C:\\windows\\x", "x" },
        { Op::Full, "C:/probe//sub/./x.txt", 18, Untouched, "C:\\probe\\sub\\x.txt", "x.txt" },
        { Op::Full, "C:\\probe\\x.txt. . ", 14, Untouched, "C:\\probe\\x.txt", "x.txt" },
        { Op::Full, "C:\\probe\\sub\\", 13, Untouched, "C:\\probe\\sub\\" },
        { Op::Full, "c:\\PROBE\\MixedCase.TXT", 22, Untouched, "c:\\PROBE\\MixedCase.TXT", "MixedCase.TXT" },
        { Op::Full, "..", 3, Untouched, "C:\\" },
        { Op::Full, "C:..\\..\\x", 4, Untouched, "C:\\x", "x" },
        // Each drive keeps its own current directory, its root at first.
        { Op::Set, "C:\\probe\\sub", TRUE, Untouched, "C:\\probe\\sub" },
        { Op::Full, "D:x", 4, Untouched, "D:\\x", "x" },
        { Op::Full, "d:", 3, Untouched, "d:\\" },
        { Op::Set, "Z:\\tmp", TRUE, Untouched, "Z:\\tmp" },
        { Op::Full, "C:x", 14, Untouched, "C:\\probe\\sub\\x", "x" },
        { Op::Full, "c:", 12, Untouched, "C:\\probe\\sub", "sub" },
        { Op::Full, "\\x", 4, Untouched, "Z:\\x", "x" },
        { Op::Set, "C:", TRUE, Untouched, "C:\\probe\\sub" },
        { Op::Full, "Z:x", 8, Untouched, "Z:\\tmp\\x", "x" },
        { Op::Full, "Z:", 6, Untouched, "Z:\\tmp", "tmp" },
        { Op::Set, "d:", TRUE, Untouched, "d:\\" },
        { Op::Set, "c:..", TRUE, Untouched, "C:\\probe" },
        // Only the name is resolved; nothing need exist.
        { Op::Full, "q:\\no\\such", 10, Untouched, "q:\\no\\such", "such" },
        { Op::Full, "", 0, ERROR_INVALID_NAME, "" },
    };

    for (Step const& step : steps) {
        SetLastError(Untouched);
        if (step.op == Op::Set) {
            // The call is the argument of outcome, so it has finished before the last error is
            // read.
            Outcome const got = outcome(static_cast<DWORD>(SetCurrentDirectoryA(step.name)));
            EXPECT_EQ(got, (Outcome { step.ret, step.error })) << "SetCurrentDirectoryA(\"" << step.name << "\")";
            EXPECT_EQ(current_directory(), step.text) << "after SetCurrentDirectoryA(\"" << step.name << "\")";
        } else {
            std::array<char, MAX_PATH> buffer {};
            // Starts out pointing at the buffer, so that a null file part can only come from the
            // call having written it.
            LPSTR file_part = buffer.data();
            Outcome const got = outcome(GetFullPathNameA(step.name, MAX_PATH, buffer.data(), &file_part));
            EXPECT_EQ(got, (Outcome { step.ret, step.error })) << "GetFullPathNameA(\"" << step.name << "\")";
            // The empty name ends here, as a failed call has no path or file part to compare.
            if (got.ret == 0)
                continue;
            EXPECT_EQ(std::string(buffer.data()), step.text) << "GetFullPathNameA(\"" << step.name << "\")";
            // Two null pointers count as equal here, and null differs from an empty string, so
            // rows without a file part are checked as well.
            EXPECT_STREQ(file_part, step.file_part) << "file part of GetFullPathNameA(\"" << step.name << "\")";
        }
    }
}

// On success these calls return the length without the terminator, but for a buffer too small they
// return the size needed with it.
TEST(Paths, TooSmallBufferGivesTheLengthNeededAndIsLeftAlone)
{
    TempDrives drives;
    TempDrives::make_folder(drives.host_path('c', "probe"));
    // Every length expected below rests on this directory, so the test stops if it cannot be set.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\probe"));

    struct Case {
        char const* call;
        // Filled in while the table is built, so all the calls have run, on the one shared buffer,
        // before the first check.
        DWORD got;
        // C:\probe has 8 characters and needs 9 with its terminator, so a buffer of 8 is one
        // short. C:\probe\x.txt has 14 and needs 15.
        DWORD expected;
    };
    std::array<char, 8> buffer;
    // With every byte known beforehand, even a lone terminator written at the front would show.
    buffer.fill('x');
    std::vector<Case> const cases = {
        { "GetCurrentDirectoryA(4, buffer)", GetCurrentDirectoryA(4, buffer.data()), 9 },
        { "GetCurrentDirectoryA(8, buffer)", GetCurrentDirectoryA(8, buffer.data()), 9 },
        { "GetCurrentDirectoryA(0, NULL)", GetCurrentDirectoryA(0, nullptr), 9 },
        { "GetFullPathNameA(\"x.txt\", 8, buffer)", GetFullPathNameA("x.txt", 8, buffer.data(), nullptr), 15 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.call;
    // Built from the size, because an untouched buffer holds no terminator.
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), "xxxxxxxx");
}

// At start the current directory is the Windows name of the host's: under
// the drive with the longest root that holds it, else under z:.
TEST(Paths, StartsAtTheWindowsNameOfTheHostsCurrentDirectory)
{
    TempDrives drives;
    // The host reports its current directory with links resolved, so the expected names must come
    // from a base without links too.
    std::string const base = std::filesystem::canonical(drives.base()).string();
    for (char const* folder : { "c/Mixed Case/Deeper", "c/D Root/Sub", "c/Caf\xC3\xA9", "outside" })
        TempDrives::make_folder(base + "/" + folder);
    // A second path to the same folder: a drive rooted at the link must still be found to hold a
    // directory reported by its real path.
    std::filesystem::create_directory_symlink(base + "/c/D Root", base + "/link-to-d");
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    std::string const previous = std::filesystem::current_path().string();

    struct Case {
        std::map<char, std::string> map;
        std::string host_directory;
        std::string expected;
    };
    // Under z: the name is the whole host path with its slashes turned: /a/b becomes Z:\a\b.
    std::string const base_as_windows = [&] {
        std::string name = base;
        for (char& c : name)
            c = c == '/' ? '\\' : c;
        return name;
    }();
    // In the third row both drives hold D Root/Sub, and d: wins with the longer root, giving
    // D:\Sub and not C:\D Root\Sub. The last two rows expect the same name whether z: is in the
    // map or not.
    std::vector<Case> const cases = {
        { { { 'c', base + "/c" } }, base + "/c", "C:\\" },
        { { { 'c', base + "/c" } }, base + "/c/Mixed Case/Deeper", "C:\\Mixed Case\\Deeper" },
        { { { 'c', base + "/c" }, { 'd', base + "/c/D Root" } }, base + "/c/D Root/Sub", "D:\\Sub" },
        { { { 'c', base + "/c" }, { 'd', base + "/link-to-d" } }, base + "/c/D Root/Sub", "D:\\Sub" },
        { { { 'c', base + "/c" } }, base + "/c/Caf\xC3\xA9", "C:\\Caf\xE9" },
        { { { 'c', base + "/c" } }, base + "/outside", "Z:" + base_as_windows + "\\outside" },
        { { { 'c', base + "/c" }, { 'z', "/" } }, base + "/outside", "Z:" + base_as_windows + "\\outside" },
    };
    for (Case const& c : cases) {
        win32::use_drive_map(c.map);
        std::filesystem::current_path(c.host_directory);
        // Comes after the map and the host directory are set, because the starting name is worked
        // out from both.
        win32::reset_current_directories();
        EXPECT_EQ(current_directory(), c.expected) << "host directory " << c.host_directory;
    }
    std::filesystem::current_path(previous);
}

// A name put inside a folder names the file in the folder that the folder's
// own name names: "c:" is drive c:'s current directory, so "c:x" is x
// there, not in the root.
TEST(Paths, InsideJoinsANameToAFolderAsTheFolderNamesIt)
{
    struct Case {
        char const* folder;
        // The folder's own text is kept as given, and a backslash is added only where one is
        // needed: none after c: or after a trailing separator of either kind.
        char const* joined;
        // Resolved with the current directory D:\work and c:'s own C:\home;
        // an absolute name keeps the case of its drive letter.
        char const* full;
    };
    Case const cases[] = {
        { "", "x", "D:\\work\\x" },
        { "c:", "c:x", "C:\\home\\x" },
        { "C:", "C:x", "C:\\home\\x" },
        { "c:\\", "c:\\x", "c:\\x" },
        { "c:\\windows", "c:\\windows\\x", "c:\\windows\\x" },
        { "c:\\windows\\", "c:\\windows\\x", "c:\\windows\\x" },
        { "c:/windows/", "c:/windows/x", "c:\\windows\\x" },
        { "original", "original\\x", "D:\\work\\original\\x" },
        { "..\\home", "..\\home\\x", "D:\\home\\x" },
    };
    // Filled in by hand and passed to the resolver, so these rows need neither drives nor folders
    // on the host.
    win32::CurrentDirectories directories;
    directories.current = "D:\\work";
    // The index counts drive letters from a:, so 2 is c: and 3 is d:.
    directories.per_drive[2] = "C:\\home";
    directories.per_drive[3] = "D:\\work";
    for (Case const& c : cases) {
        std::string const joined = win32::inside(c.folder, "x");
        EXPECT_EQ(joined, c.joined) << c.folder;
        DWORD error = 0;
        auto const full = win32::full_path_of(joined, directories, error);
        // Stops the test on failure, because the result is dereferenced next.
        ASSERT_TRUE(full) << c.folder << ": error " << error;
        EXPECT_EQ(full->path, c.full) << c.folder;
    }
}

}
