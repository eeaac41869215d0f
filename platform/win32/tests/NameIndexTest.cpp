// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the index of a folder's names: used while the folder is
// unchanged, read again as soon as it changes, even within the same second.
#include "platform/win32/Windows.h"
#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/ReadThroughLayer.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/volumes/host/NameIndex.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using win32::TempDrives;
using win32::testing::read_through_layer;

std::string const not_found = "<cannot open: " + std::to_string(ERROR_FILE_NOT_FOUND) + ">";

// Waits until a folder's times are old enough for its index to be kept.
void let_settle(std::string const& host_folder)
{
    struct stat info {};
    ASSERT_EQ(stat(host_folder.c_str(), &info), 0);
    bool const whole_seconds = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    std::this_thread::sleep_for(whole_seconds ? std::chrono::milliseconds(2300) : std::chrono::milliseconds(120));
}

// c:\Big with two names and some others, and no index kept of anything.
struct IndexedFolder {
    IndexedFolder()
    {
        win32::forget_name_indexes();
        TempDrives::write_file(drives.host_path('c', "Big/name.txt"), "name");
        TempDrives::write_file(drives.host_path('c', "Big/Other.txt"), "other");
        for (int i = 0; i < 50; ++i)
            TempDrives::write_file(drives.host_path('c', "Big/filler" + std::to_string(i) + ".dat"), "");
    }
    ~IndexedFolder() { win32::forget_name_indexes(); }
    IndexedFolder(IndexedFolder const&) = delete;
    IndexedFolder& operator=(IndexedFolder const&) = delete;

    std::string big(char const* relative) const { return drives.host_path('c', std::string("Big/") + relative); }

    TempDrives drives;
};

// Repeated lookups in another case read a settled folder once.
TEST(NameIndex, AnUnchangedFolderIsReadOnce)
{
    IndexedFolder folder;
    let_settle(folder.drives.host_path('c', "Big"));
    std::size_t const reads = win32::name_index_reads();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(read_through_layer("c:\\BIG\\NAME.TXT"), "name");
        EXPECT_EQ(read_through_layer("c:\\big\\other.TXT"), "other");
        EXPECT_EQ(read_through_layer("c:\\BIG\\missing.txt"), not_found);
    }
    // Once for the root (BIG), once for the folder.
    EXPECT_EQ(win32::name_index_reads() - reads, 2u);
}

// Every change between two lookups is seen at once, in the same second as
// the reading it follows, whether or not the folder had settled before.
TEST(NameIndex, AChangedFolderIsReadAgain)
{
    struct Case {
        char const* change;
        std::function<void(IndexedFolder&)> make;
        char const* name;
        std::string expected;
    };
    std::vector<Case> const cases = {
        { "a file added", [](IndexedFolder& f) { TempDrives::write_file(f.big("Added.TXT"), "added"); },
            "c:\\BIG\\ADDED.txt", "added" },
        { "a file removed", [](IndexedFolder& f) { ASSERT_EQ(std::remove(f.big("name.txt").c_str()), 0); },
            "c:\\BIG\\NAME.TXT", not_found },
        { "a file renamed away", [](IndexedFolder& f) {
             ASSERT_EQ(std::rename(f.big("name.txt").c_str(), f.big("gone.txt").c_str()), 0); },
            "c:\\BIG\\NAME.TXT", not_found },
        { "a file renamed in another case", [](IndexedFolder& f) {
             ASSERT_EQ(std::rename(f.big("Other.txt").c_str(), f.big("OTHER2.TXT").c_str()), 0); },
            "c:\\BIG\\other2.txt", "other" },
        { "another spelling added, first in byte order", [](IndexedFolder& f) {
             TempDrives::write_file(f.big("NAME.txt"), "upper"); },
            "c:\\big\\Name.TXT", "upper" },
        { "the folder replaced by another", [](IndexedFolder& f) {
             ASSERT_EQ(std::rename(f.drives.host_path('c', "Big").c_str(), f.drives.host_path('c', "Old").c_str()), 0);
             TempDrives::write_file(f.big("NAME.TXT"), "new folder"); },
            "c:\\BIG\\Name.txt", "new folder" },
    };
    for (bool settled : { true, false }) {
        for (Case const& c : cases) {
            IndexedFolder fixture;
            if (settled)
                let_settle(fixture.drives.host_path('c', "Big"));
            // Reads the folder into its index: the name asked for is in
            // another case than on disk.
            ASSERT_EQ(read_through_layer("c:\\BIG\\OTHER.TXT"), "other") << c.change;
            c.make(fixture);
            EXPECT_EQ(read_through_layer(c.name), c.expected) << c.change << (settled ? " in a settled folder" : " at once");
        }
    }
}

// A folder changed in the same instant as it was read cannot be told
// unchanged by its times, so its index is not kept.
TEST(NameIndex, AFolderReadAsItChangesIsNotKept)
{
    IndexedFolder folder;
    std::size_t const reads = win32::name_index_reads();
    EXPECT_EQ(read_through_layer("c:\\Big\\NAME.TXT"), "name");
    EXPECT_EQ(read_through_layer("c:\\Big\\NAME.TXT"), "name");
    EXPECT_EQ(win32::name_index_reads() - reads, 2u);
}

// The key is the same for two names exactly when Windows takes them for
// one name.
TEST(NameKey, SameKeyExactlyForTheSameName)
{
    std::vector<std::string> const names = {
        "logo.sys", "LOGO.SYS", "Logo.Sys", "logo.sy", "logo.sysx",
        "caf\xC3\xA9", "CAF\xC3\x89", "cafe",               // é and É
        "\xC5\xA0koda", "\xC5\xA1KODA",                     // Š and š
        "\xC3\xBF", "\xC5\xB8",                             // ÿ and Ÿ
        "i", "I", "\xC4\xB1", "\xC4\xB0",                   // dotless and dotted i stay apart
        "bad\xC3", "bad\xE3", "BAD\xC3", "bad\xC3\xA9",     // bytes that are not UTF-8
        "\xC3\xA9", "\xFF\xA9", "\xFF\xC3\xA9",
    };
    for (std::string const& a : names) {
        for (std::string const& b : names) {
            EXPECT_EQ(win32::name_key(a) == win32::name_key(b), win32::same_name(a, b))
                << "\"" << a << "\" and \"" << b << "\"";
        }
    }
}

}
