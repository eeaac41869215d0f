// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the listing of names for the file controls: the names and kinds
// FindFirstFileA gives, from one reading of the folder, no look at an entry
// whose kind the folder's listing tells, and a folder changed since it was
// read read again at once.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/NameListing.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"
#include "platform/win32/volumes/Volume.h"
#include "platform/win32/volumes/host/FolderListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using win32::TempDrives;
using win32::tests::Untouched;

constexpr DWORD kinds = win32::FolderNames::kind_attributes;

// What FindFirstFileA lists of `pattern`, but "." and "..", whose kind
// attributes are `wanted` where `mask` has a bit, as a sorted set; or the
// error as "error N".
std::multiset<std::string> found_by_find(LPCSTR pattern, DWORD mask, DWORD wanted)
{
    WIN32_FIND_DATAA data {};
    HANDLE const find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD const error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return {};
        return { "error " + std::to_string(error) };
    }
    std::multiset<std::string> names;
    do {
        std::string const name = data.cFileName;
        if (name != "." && name != ".." && (data.dwFileAttributes & kinds & mask) == (wanted & mask))
            names.insert(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

std::multiset<std::string> listed_names(LPCSTR pattern, DWORD mask, DWORD wanted)
{
    win32::NameListing names;
    SetLastError(Untouched);
    if (!win32::list_names(pattern, mask, wanted, names))
        return { "error " + std::to_string(GetLastError()) };
    std::multiset<std::string> set;
    for (std::size_t index = 0; index < names.size(); ++index)
        set.emplace(names[index]);
    return set;
}

std::string joined(std::multiset<std::string> const& names)
{
    std::string out;
    for (std::string const& name : names)
        out += "\"" + name + "\" ";
    return out;
}

// Waits until a folder's times are old enough for what is read of it to be
// kept.
void let_settle(std::string const& host_folder)
{
    struct stat info {};
    ASSERT_EQ(stat(host_folder.c_str(), &info), 0);
    bool const whole_seconds = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    std::this_thread::sleep_for(whole_seconds ? std::chrono::milliseconds(2300) : std::chrono::milliseconds(120));
}

class NameListingOnEveryDrive : public ::testing::TestWithParam<bool> {
};

// Every pattern and every choice of kinds gives the names FindFirstFileA
// gives with those kinds, on a host folder (with links of every sort) and
// on a FAT disk image (hidden and system by attribute).
TEST_P(NameListingOnEveryDrive, GivesTheNamesAndKindsFindGives)
{
    TempDrives drives;
    std::optional<win32::testing::DiskImage> image;
    std::vector<char const*> const files = { "b.txt", "A.bmp", "Picture.BMP", ".hidden.bmp", "Caf\xC3\xA9.bmp",
        "\xE6\x97\xA5\xE6\x9C\xAC.bmp", "readme", "system.bmp" };
    std::vector<char const*> const folders = { "Sub", "x.bmp", ".thumbnails" };
    if (!GetParam()) {
        std::string const folder = drives.host_path('c', "probe");
        for (char const* file : files)
            TempDrives::write_file(folder + "/" + file, "b");
        for (char const* sub : folders)
            TempDrives::make_folder(folder + "/" + sub);
        TempDrives::make_folder(drives.host_path('c', "elsewhere"));
        ASSERT_EQ(symlink(drives.host_path('c', "elsewhere").c_str(), (folder + "/linked.bmp").c_str()), 0);
        ASSERT_EQ(symlink((folder + "/b.txt").c_str(), (folder + "/file link.bmp").c_str()), 0);
        ASSERT_EQ(symlink((folder + "/nowhere").c_str(), (folder + "/dangling.bmp").c_str()), 0);
    } else {
        image.emplace(drives.base() + "/c.img", win32::testing::ImageKind::PartitionedFat16);
        for (char const* file : files)
            image->write_file(std::string("probe/") + file, "b");
        for (char const* sub : folders)
            image->make_folder(std::string("probe/") + sub);
        image->set_attribute("probe/.hidden.bmp", "+h");
        image->set_attribute("probe/system.bmp", "+s");
        image->set_attribute("probe/.thumbnails", "+h");
        win32::use_drive_map({ { 'c', image->path() } });
        win32::reset_current_directories();
        SetCurrentDirectoryA("C:\\");
    }

    struct Kinds {
        DWORD mask;
        DWORD wanted;
    };
    std::vector<Kinds> const choices = {
        { 0, 0 },
        { FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_DIRECTORY },
        { FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0 },
        { FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN },
        { FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM },
    };
    std::vector<char const*> const patterns = { "c:\\probe\\*.*", "C:\\PROBE\\*.bmp", "c:\\probe\\?.*", "c:\\probe\\readme.*",
        "c:/probe/*b*", "c:\\probe\\sub", "c:\\*", "c:\\probe\\nosuch*", "c:\\probe\\nofolder\\*", "c:\\probe\\b.txt\\*",
        "q:\\*" };
    for (char const* pattern : patterns) {
        for (Kinds const& choice : choices) {
            std::multiset<std::string> const expected = found_by_find(pattern, choice.mask, choice.wanted);
            std::multiset<std::string> const got = listed_names(pattern, choice.mask, choice.wanted);
            EXPECT_EQ(got, expected) << pattern << " mask " << choice.mask << " wanted " << choice.wanted << ": got "
                                     << joined(got) << "expected " << joined(expected);
        }
    }
    // The files a file list shows, spelt in the code page.
    EXPECT_EQ(joined(listed_names("c:\\probe\\*.bmp", kinds, 0)),
        GetParam() ? "\"??.bmp\" \"A.bmp\" \"Caf\xE9.bmp\" \"Picture.BMP\" "
                   : "\"??.bmp\" \"A.bmp\" \"Caf\xE9.bmp\" \"Picture.BMP\" \"dangling.bmp\" \"file link.bmp\" \"system.bmp\" ");
}

INSTANTIATE_TEST_SUITE_P(Drives, NameListingOnEveryDrive, ::testing::Values(false, true),
    [](::testing::TestParamInfo<bool> const& param) { return param.param ? "DiskImage" : "Folder"; });

// c:\Big with files, folders and one link, and nothing kept of it.
struct ListedFolder {
    ListedFolder()
    {
        win32::forget_host_folder_names();
        for (int i = 0; i < 40; ++i)
            TempDrives::write_file(big("file" + std::to_string(i) + (i % 2 == 0 ? ".bmp" : ".txt")), "b");
        for (int i = 0; i < 5; ++i)
            TempDrives::make_folder(big("folder" + std::to_string(i)));
        EXPECT_EQ(symlink(big("folder0").c_str(), big("link").c_str()), 0);
    }
    ~ListedFolder() { win32::forget_host_folder_names(); }
    ListedFolder(ListedFolder const&) = delete;
    ListedFolder& operator=(ListedFolder const&) = delete;

    std::string big(std::string const& relative = {}) const
    {
        return drives.host_path('c', relative.empty() ? std::string("Big") : "Big/" + relative);
    }

    TempDrives drives;
};

constexpr DWORD folders_mask = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD files_mask = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Only the link is looked at: the folder's listing tells every other kind.
TEST(NameListing, LooksOnlyAtEntriesWhoseKindTheListingDoesNotTell)
{
    ListedFolder folder;
    std::vector<std::string> looked_at;
    {
        win32::ScopedSysCalls calls;
        calls->fstatat = [&looked_at, real = calls->fstatat](int dir_fd, char const* name, struct stat* result, int flags) {
            looked_at.emplace_back(name);
            return real(dir_fd, name, result, flags);
        };
        // The lookup of c:\big itself looks at the folder, not at what it holds.
        std::string const inside = folder.big() + "/";
        for (auto* call : { &calls->stat, &calls->lstat }) {
            *call = [&looked_at, inside, real = *call](char const* path, struct stat* result) {
                if (std::string_view(path).starts_with(inside))
                    looked_at.emplace_back(path);
                return real(path, result);
            };
        }
        EXPECT_EQ(listed_names("c:\\big\\*.*", folders_mask, FILE_ATTRIBUTE_DIRECTORY).size(), 6u);
    }
    EXPECT_EQ(looked_at, std::vector<std::string> { "link" });
}

// A settled folder listed for its folders and then for its files is read
// once; the names are then let go, and a change made between the two
// listings shows in the second.
TEST(NameListing, TwoListingsOfAnUnchangedFolderReadItOnceAndAChangeShowsAtOnce)
{
    ListedFolder folder;
    let_settle(folder.big());
    std::size_t const reads = win32::host_folder_name_reads();
    EXPECT_EQ(listed_names("c:\\big\\*.*", folders_mask, FILE_ATTRIBUTE_DIRECTORY).size(), 6u);
    EXPECT_EQ(listed_names("C:\\BIG\\*.BMP", files_mask, 0).size(), 20u);
    EXPECT_EQ(win32::host_folder_name_reads() - reads, 1u);
    // Handed out once more only.
    EXPECT_EQ(listed_names("c:\\big\\*.bmp", files_mask, 0).size(), 20u);
    EXPECT_EQ(win32::host_folder_name_reads() - reads, 2u);

    struct Change {
        char const* what;
        std::function<void()> make;
        std::size_t bitmaps;
    };
    std::vector<Change> const changes = {
        { "a file added", [&] { TempDrives::write_file(folder.big("new.bmp"), "b"); }, 21 },
        { "a file renamed", [&] { ASSERT_EQ(rename(folder.big("new.bmp").c_str(), folder.big("new.txt").c_str()), 0); }, 20 },
        { "a file removed", [&] { ASSERT_EQ(unlink(folder.big("file0.bmp").c_str()), 0); }, 19 },
        { "the folder replaced by another of its name",
            [&] {
                ASSERT_EQ(rename(folder.big().c_str(), folder.drives.host_path('c', "Old").c_str()), 0);
                TempDrives::write_file(folder.big("only.bmp"), "b");
            },
            1 },
    };
    for (Change const& change : changes) {
        let_settle(folder.big());
        listed_names("c:\\big\\*.*", folders_mask, FILE_ATTRIBUTE_DIRECTORY);
        std::size_t const before = win32::host_folder_name_reads();
        change.make();
        EXPECT_EQ(listed_names("c:\\big\\*.bmp", files_mask, 0).size(), change.bitmaps) << change.what;
        EXPECT_EQ(win32::host_folder_name_reads() - before, 1u) << change.what << ": not read again";
    }
}

// A folder whose times are as new as the reading may have changed within
// the clock's step: what was read of it is not kept.
TEST(NameListing, AFolderReadAsItChangesIsReadAgain)
{
    ListedFolder folder;
    std::size_t const reads = win32::host_folder_name_reads();
    TempDrives::write_file(folder.big("fresh.bmp"), "b");
    listed_names("c:\\big\\*.*", folders_mask, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(listed_names("c:\\big\\*.bmp", files_mask, 0).size(), 21u);
    EXPECT_EQ(win32::host_folder_name_reads() - reads, 2u);
}

}
