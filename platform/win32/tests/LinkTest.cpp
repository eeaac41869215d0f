// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - symbolic links on a folder drive: a file replaced through a
// link is the file the link leads to, and the link stays; a link that
// leads nowhere is a file that is not there.
#include "platform/win32/Windows.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using win32::TempDrives;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

std::string host_bytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool is_link(std::string const& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Each way the program replaces a logo, over a logo that is a link to a
// file elsewhere: the file behind the link takes the new bytes, the link
// stays, nothing is left beside either.
TEST(Links, AFileReplacedThroughALinkIsTheFileItLeadsTo)
{
    struct Case {
        char const* name;
        std::function<BOOL()> replace;
        // The rename onto the file behind the link crosses file systems.
        bool across_file_systems;
    };
    Case const cases[] = {
        { "CopyFileA", [] { return CopyFileA("c:\\new.bmp", "c:\\logo.sys", FALSE); }, false },
        { "MoveFileExA replacing", [] { return MoveFileExA("c:\\new.bmp", "c:\\logo.sys", MOVEFILE_REPLACE_EXISTING); },
            false },
        { "MoveFileExA replacing, file elsewhere",
            [] { return MoveFileExA("c:\\new.bmp", "c:\\logo.sys", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); },
            true },
    };
    for (Case const& c : cases) {
        TempDrives drives;
        std::string const elsewhere = drives.base() + "/elsewhere";
        std::filesystem::create_directories(elsewhere);
        TempDrives::write_file(elsewhere + "/real.sys", "OLD LOGO");
        std::string const link = drives.host_path('c', "logo.sys");
        ASSERT_EQ(::symlink((elsewhere + "/real.sys").c_str(), link.c_str()), 0);
        TempDrives::write_file(drives.host_path('c', "new.bmp"), "NEW LOGO");

        win32::ScopedSysCalls calls;
        if (c.across_file_systems) {
            auto const rename = calls->rename;
            calls->rename = [rename, elsewhere](char const* from, char const* to) {
                if (std::string(to).rfind(elsewhere, 0) == 0 && std::string(from).rfind(elsewhere, 0) != 0) {
                    errno = EXDEV;
                    return -1;
                }
                return rename(from, to);
            };
        }
        SetLastError(Untouched);
        EXPECT_TRUE(c.replace()) << c.name << ": error " << GetLastError();
        EXPECT_TRUE(is_link(link)) << c.name << ": the link was replaced";
        EXPECT_EQ(host_bytes(elsewhere + "/real.sys"), "NEW LOGO") << c.name;
        std::size_t files = 0;
        for (auto const& entry : std::filesystem::directory_iterator(elsewhere))
            files += entry.path().filename() != "real.sys" ? 1 : 0;
        EXPECT_EQ(files, 0u) << c.name << ": something was left beside the file";
    }
}

TEST(Links, ALinkThatLeadsNowhereIsAFileThatIsNotThere)
{
    TempDrives drives;
    std::string const link = drives.host_path('c', "logo.sys");
    ASSERT_EQ(::symlink((drives.base() + "/gone/real.sys").c_str(), link.c_str()), 0);
    TempDrives::write_file(drives.host_path('c', "new.bmp"), "NEW LOGO");

    SetLastError(Untouched);
    EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE const file = CreateFileA("c:\\logo.sys", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(outcome(file == INVALID_HANDLE_VALUE ? FALSE : TRUE), (Outcome { FALSE, ERROR_FILE_NOT_FOUND }));
    // A copy of a missing file fails as a missing file does.
    EXPECT_EQ(outcome(CopyFileA("c:\\logo.sys", "c:\\backup.sys", FALSE)), (Outcome { FALSE, ERROR_FILE_NOT_FOUND }));

    // A logo put there is written in the link's place.
    EXPECT_TRUE(CopyFileA("c:\\new.bmp", "c:\\logo.sys", FALSE)) << GetLastError();
    EXPECT_FALSE(is_link(link));
    EXPECT_EQ(host_bytes(link), "NEW LOGO");
}

}
