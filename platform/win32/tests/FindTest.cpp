// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - listing folders with FindFirstFileA and FindNextFileA.
#include "platform/win32/Windows.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

using win32::TempDrives;
using win32::tests::Outcome;
using win32::tests::Untouched;

// The listing as "name attributes size" lines, or the error of the first call.
std::string listing(LPCSTR pattern, FINDEX_SEARCH_OPS search = FindExSearchNameMatch)
{
    WIN32_FIND_DATAA data {};
    // The marker shows whether a call set the last error at all. An error code the layer forgot to
    // set would appear as the marker's value and not as a leftover from an earlier call.
    SetLastError(Untouched);
    // The default search goes through the plain call, so both entry points are covered by the same
    // helper.
    HANDLE const find = search == FindExSearchNameMatch
        ? FindFirstFileA(pattern, &data)
        : FindFirstFileExA(pattern, FindExInfoBasic, &data, search, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return "error " + std::to_string(GetLastError());
    std::ostringstream out;
    // The first call has already filled data, so the entry is printed before the next one is asked
    // for. Attributes are printed in hex and the size in decimal. The switch back to std::dec is
    // needed because std::hex stays in force on a stream, and a size of 16 would otherwise read as
    // 10.
    do {
        out << data.cFileName << " " << std::hex << data.dwFileAttributes << std::dec << " " << data.nFileSizeLow << "\n";
    } while (FindNextFileA(find, &data));
    // The loop ends on any failure, so only the last error tells a finished listing from a broken
    // one. It has to be read before FindClose, which may set an error of its own.
    if (GetLastError() != ERROR_NO_MORE_FILES)
        out << "ended with error " << GetLastError() << "\n";
    if (!FindClose(find))
        out << "FindClose failed\n";
    return out.str();
}

// The same listing on a host folder and on a FAT disk image. Where FAT
// differs the layout says so: a file is hidden by its attribute, not by a
// leading dot, and read-only by its attribute, not by its permissions.
class FindOnEveryDrive : public ::testing::TestWithParam<bool> {
};

TEST_P(FindOnEveryDrive, ListsMatchingNamesSortedWithoutRegardToCase)
{
    TempDrives drives;
    // Built only in the disk image run, but declared out here so that it lives until the last
    // listing. It is destroyed before drives, whose folder holds the image file.
    std::optional<win32::testing::DiskImage> image;
    struct File {
        char const* name;
        char const* content;
    };
    std::vector<File> const files = {
        { "b.txt", "bb" }, { "A.txt", "a" }, { "MixedCase.txt", "mixed" }, { ".hidden", "" },
        { "Caf\xC3\xA9.bmp", "cafe" }, { "\xE6\x97\xA5\xE6\x9C\xAC.txt", "ja" }, { "readme", "r" }, { "locked.txt", "ro" },
    };
    // Both branches build the same tree, so one table of expectations serves both runs. The
    // attributes of locked.txt are changed after its content is written.
    if (!GetParam()) {
        std::string const folder = drives.host_path('c', "probe");
        for (File const& file : files)
            TempDrives::write_file(folder + "/" + file.name, file.content);
        TempDrives::make_read_only(folder + "/locked.txt");
        TempDrives::make_folder(folder + "/Sub");
    } else {
        image.emplace(drives.base() + "/c.img", win32::testing::ImageKind::PartitionedFat32);
        for (File const& file : files)
            image->write_file(std::string("probe/") + file.name, file.content);
        image->set_attribute("probe/locked.txt", "+r");
        image->set_attribute("probe/.hidden", "+h");
        image->make_folder("probe/Sub");
        // From here c: means the image and no longer the host folder. The current directories are
        // reset after the map changes, so that none set under the former map carries over.
        win32::use_drive_map({ { 'c', image->path() } });
        win32::reset_current_directories();
        SetCurrentDirectoryA("C:\\");
    }

    struct Case {
        char const* pattern;
        char const* expected;
    };
    std::vector<Case> const cases = {
        { "c:\\probe\\*", ". 10 0\n.. 10 0\n.hidden 22 0\nA.txt 20 1\nb.txt 20 2\nCaf\xE9.bmp 20 4\nlocked.txt 21 2\n"
                          "MixedCase.txt 20 5\nreadme 20 1\nSub 10 0\n??.txt 20 2\n" },
        { "C:\\PROBE\\*.TXT", "A.txt 20 1\nb.txt 20 2\nlocked.txt 21 2\nMixedCase.txt 20 5\n??.txt 20 2\n" },
        { "c:\\probe\\?.txt", "A.txt 20 1\nb.txt 20 2\n" },
        { "c:\\probe\\mixedcase.txt", "MixedCase.txt 20 5\n" },
        { "c:\\probe\\mixedcase.*", "MixedCase.txt 20 5\n" },
        { "c:\\probe\\readme.*", "readme 20 1\n" },
        { "c:\\probe\\caf\xC9.*", "Caf\xE9.bmp 20 4\n" },
        { "c:\\probe\\sub", "Sub 10 0\n" },
        { "c:/probe/*b*", "b.txt 20 2\nCaf\xE9.bmp 20 4\nSub 10 0\n" },
        // A drive's root has no "." or "..".
        { "c:\\*", "probe 10 0\n" },
        { "c:\\probe\\nosuch*.zzz", "error 2" },
        { "c:\\probe\\nofolder\\*", "error 3" },
        { "c:\\probe\\sub\\", "error 2" },
        { "c:\\probe\\b.txt\\*", "error 3" },
        { "q:\\*", "error 3" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(listing(c.pattern), c.expected) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Drives, FindOnEveryDrive, ::testing::Values(false, true),
    [](::testing::TestParamInfo<bool> const& param) { return param.param ? "DiskImage" : "Folder"; });

// A search limited to folders gives every folder, links to folders
// included, with the attributes and in the order of the full listing; what
// it leaves out is never a folder.
TEST(Find, ASearchForFoldersGivesEveryFolder)
{
    TempDrives drives;
    std::string const folder = drives.host_path('c', "probe");
    TempDrives::write_file(folder + "/file.txt", "f");
    TempDrives::write_file(folder + "/Zfile.bmp", "zz");
    TempDrives::make_folder(folder + "/b Folder");
    TempDrives::make_folder(folder + "/A folder");
    TempDrives::make_folder(folder + "/.hidden");
    TempDrives::make_folder(drives.host_path('c', "elsewhere"));
    // The target lies outside probe, so only the link itself can bring it into the listing. The
    // other two links lead to a file and to nothing, and neither may count as a folder.
    ASSERT_EQ(symlink(drives.host_path('c', "elsewhere").c_str(), (folder + "/linked").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/file.txt").c_str(), (folder + "/file link").c_str()), 0);
    ASSERT_EQ(symlink((folder + "/nowhere").c_str(), (folder + "/dangling").c_str()), 0);

    auto const folders_of = [](std::string const& lines) {
        std::istringstream in(lines);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            // Names may hold spaces, so the fields are found from the right. In "b Folder 10 0"
            // the last space is at 11 and the one before it at 8, which leaves "10 0", and the hex
            // read gives 0x10.
            std::istringstream fields(line.substr(line.rfind(' ', line.rfind(' ') - 1) + 1));
            DWORD attributes = 0;
            fields >> std::hex >> attributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                out += line + "\n";
        }
        return out;
    };
    for (char const* pattern : { "c:\\probe\\*.*", "C:\\PROBE\\*", "c:\\probe\\?*", "c:\\probe\\*folder" }) {
        std::string const full = listing(pattern);
        std::string const limited = listing(pattern, FindExSearchLimitToDirectories);
        // Only the folders are compared, because a limited search is allowed to return other
        // entries as well.
        EXPECT_EQ(folders_of(limited), folders_of(full)) << pattern;
        // Whatever else it gives is as the full listing gives it.
        std::istringstream in(limited);
        for (std::string line; std::getline(in, line);)
            EXPECT_NE(full.find(line + "\n"), std::string::npos) << pattern << ": " << line;
        EXPECT_EQ(limited.find("file.txt"), std::string::npos) << pattern;
    }
    // The loop only compares two listings with each other, and they could agree while both were
    // wrong. This fixes the actual answer: the hidden folder has 12, and the link to a folder has
    // the attributes of a plain folder.
    EXPECT_EQ(folders_of(listing("c:\\probe\\*")), ". 10 0\n.. 10 0\n.hidden 12 0\nA folder 10 0\nb Folder 10 0\nlinked 10 0\n");

    WIN32_FIND_DATAA data {};
    SetLastError(Untouched);
    // The fifth argument is the search filter, which has to be null for this kind of search. Any
    // other pointer is refused before a listing is opened.
    EXPECT_EQ(FindFirstFileExA("c:\\probe\\*", FindExInfoBasic, &data, FindExSearchLimitToDirectories, &data, 0),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Find, HandlesAreCheckedAndClosedOnce)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "one.txt"), "1");
    WIN32_FIND_DATAA data {};
    // The root lists no "." or "..", so one.txt is the only entry and this call uses it up. The
    // next FindNextFileA is therefore already at the end.
    HANDLE const find = FindFirstFileA("c:\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);

    struct Case {
        char const* call;
        Outcome got;
        Outcome expected;
    };
    // The call is made while the argument is evaluated, so it has finished by the time
    // GetLastError runs in the body.
    auto run = [](BOOL ret) {
        return Outcome { static_cast<DWORD>(ret), GetLastError() };
    };
    SetLastError(Untouched);
    // A braced list is evaluated from left to right, so these calls run in the order written and
    // each depends on the ones before. CloseHandle must refuse the listing and leave it open, or
    // the first FindClose would fail. That FindClose succeeds without touching the last error, so
    // its row still shows the code CloseHandle left.
    std::vector<Case> const cases = {
        { "FindNextFileA at the end", run(FindNextFileA(find, &data)), { FALSE, ERROR_NO_MORE_FILES } },
        { "CloseHandle of a listing", run(CloseHandle(find)), { FALSE, ERROR_INVALID_HANDLE } },
        { "FindClose", run(FindClose(find)), { TRUE, ERROR_INVALID_HANDLE } },
        { "FindClose again", run(FindClose(find)), { FALSE, ERROR_INVALID_HANDLE } },
        { "FindNextFileA after closing", run(FindNextFileA(find, &data)), { FALSE, ERROR_INVALID_HANDLE } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.call;
}

}
