// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the pattern of the program's temporary names, and the two
// calls the store's clean-up and write-through steps rely on.
#include "platform/win32/Windows.h"
#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using win32::TempDrives;

// Holds temporary names to one fixed shape, then runs Windows file calls on real folders mapped as
// drives. The first test puts fixed names and freshly made ones to the same predicate. The other
// two create files through the host path, act on them through the drive letter and check the
// outcome. The last one also replaces two system calls with recorders, which shows which folders
// are flushed and in what order.
TEST(TemporaryNames, ThePatternAndOnlyThePattern)
{
    struct Case {
        char const* name;
        bool temporary;
    };
    // A match is ~qv, five hexadecimal digits and .tmp, in either case. Four digits, six digits, a
    // g, or extra text at either end make it an ordinary name.
    Case const cases[] = {
        { "~qv0a1b2.tmp", true },
        { "~QV0A1B2.TMP", true },
        { "~qvfffff.tmp", true },
        { "~qv1234.tmp", false },
        { "~qv123456.tmp", false },
        { "~qv1234g.tmp", false },
        { "~qv12345.bmp", false },
        { "x~qv12345.tmp", false },
        { "~qv12345.tmpx", false },
        { "qv123456.tmp", false },
        { "logo.sys", false },
        { "", false },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(win32::is_temporary_name(c.name), c.temporary) << c.name;
        // Checked in one direction only: the listing pattern must let a temporary name through,
        // and nothing is asked of it for the others.
        if (c.temporary) {
            EXPECT_TRUE(win32::name_matches(win32::temporary_names_listed, c.name)) << c.name;
        }
    }
    std::set<std::string> made;
    for (int i = 0; i < 50; ++i) {
        std::string const name = win32::temporary_name();
        EXPECT_TRUE(win32::is_temporary_name(name)) << name;
        made.insert(name);
    }
    // The set drops repeats, so of 50 names up to nine may be repeats and the test still passes.
    EXPECT_GT(made.size(), 40u) << "the names are chosen at random";
}

TEST(TemporaryNames, SetFileAttributesTakesAwayAndGivesBackWriting)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "logo.sys"), "LOGO");
    EXPECT_TRUE(SetFileAttributesA("C:\\LOGO.SYS", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFileA("c:\\logo.sys"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // FILE_ATTRIBUTE_NORMAL clears read-only; without this step the next delete would be refused
    // like the one above. The archive bit is reported although neither call passed it.
    EXPECT_TRUE(SetFileAttributesA("c:\\logo.sys", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFileA("c:\\logo.sys"));
    EXPECT_FALSE(SetFileAttributesA("c:\\logo.sys", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A write-through move of a folder flushes the folder before the rename and
// the folder it lands in after; without the flag nothing is flushed.
TEST(TemporaryNames, WriteThroughMoveFlushesTheFolders)
{
    for (bool const write_through : { false, true }) {
        SCOPED_TRACE(write_through ? "write-through" : "plain");
        TempDrives drives;
        TempDrives::write_file(drives.host_path('c', "home/~qv00001.tmp/logo.sys"), "LOGO");
        std::string const home = drives.host_path('c', "home");
        std::vector<std::string> flushed;
        {
            win32::ScopedSysCalls calls;
            std::map<int, std::string> folders;
            // The capture copies the old function before the assignment replaces it; calling
            // calls->open inside would recurse without end.
            calls->open = [&folders, real = calls->open](char const* path, int flags, mode_t mode) {
                int const fd = real(path, flags, mode);
                if (fd >= 0 && (flags & O_DIRECTORY) != 0)
                    folders[fd] = path;
                return fd;
            };
            // Nothing is synced here, only recorded. A descriptor not opened as a folder is listed
            // as "a file", which the comparison below would reject.
            calls->fsync = [&](int fd) {
                flushed.push_back(folders.count(fd) != 0 ? folders[fd] : "a file");
                return 0;
            };
            EXPECT_TRUE(MoveFileExA("c:\\home\\~qv00001.tmp", "c:\\home\\original",
                write_through ? MOVEFILE_WRITE_THROUGH : 0));
        }
        EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "home/original/logo.sys")), "LOGO");
        std::vector<std::string> const expected = write_through
            ? std::vector<std::string> { home + "/~qv00001.tmp", home }
            : std::vector<std::string> {};
        EXPECT_EQ(flushed, expected);
    }
}

// A write-through move promises the new name is on the disk: when the
// folder it lands in cannot be flushed, the call fails with that error,
// though the name has moved, so that the caller does not count on it.
TEST(TemporaryNames, WriteThroughMoveWhoseFlushFailsFails)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "home/~qv00001.tmp"), "LOGO");
    {
        win32::ScopedSysCalls calls;
        calls->fsync = [](int) {
            errno = EIO;
            return -1;
        };
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(MoveFileExA("c:\\home\\~qv00001.tmp", "c:\\home\\logo.sys", MOVEFILE_WRITE_THROUGH));
        EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    }
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "home/logo.sys")), "LOGO") << "the rename itself is done";
}

}
