// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - reading the drive map from a folder of links.
#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

using win32::TempDrives;

TEST(DriveMap, ReadsDosdevicesLinks)
{
    TempDrives drives;
    std::string const map = drives.base() + "/dosdevices";
    TempDrives::make_folder(map);
    TempDrives::make_folder(drives.base() + "/d-root");
    fs::create_directory_symlink(drives.root('c'), map + "/c:");
    fs::create_directory_symlink("../d-root", map + "/d:");
    fs::create_directory_symlink("/", map + "/Z:");
    // Wine's raw devices and anything else are not drives.
    fs::create_symlink("/dev/null", map + "/c::");
    fs::create_directory_symlink("/", map + "/y");
    win32::use_drive_map_folder(map);

    EXPECT_EQ(win32::mapped_drives(), "cdz");
    struct Case {
        char letter;
        std::optional<std::string> root;
    };
    for (Case const& c : { Case { 'c', drives.root('c') }, Case { 'D', map + "/../d-root" }, Case { 'z', "/" }, Case { 'y', std::nullopt } })
        EXPECT_EQ(win32::drive_root(c.letter), c.root) << c.letter;
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 25));
}

// A map whose folder cannot be read, or cannot be read to its end, is no
// map of unlinked drives: a name on a letter it lacks fails as a drive that
// cannot be read, and says why, instead of "not found".
TEST(DriveMap, AMapThatCannotBeReadIsNoAnswer)
{
    TempDrives drives;
    std::string const map = drives.base() + "/dosdevices";
    TempDrives::make_folder(map);
    fs::create_directory_symlink(drives.root('c'), map + "/c:");
    for (bool const part_way : { false, true }) {
        SCOPED_TRACE(part_way ? "the listing stops part way" : "the folder cannot be opened");
        {
            win32::ScopedSysCalls calls;
            if (part_way) {
                calls->readdir = [](DIR*) -> struct dirent* {
                    errno = EIO;
                    return nullptr;
                };
            } else {
                calls->opendir = [](char const*) -> DIR* {
                    errno = EACCES;
                    return nullptr;
                };
            }
            win32::use_drive_map_folder(map);
        }
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
        std::string const sentence = win32::last_failure().sentence;
        EXPECT_NE(sentence.find("The drive map " + map + " cannot be read"), std::string::npos) << sentence;
    }
    // Read whole, the same folder maps c:.
    win32::use_drive_map_folder(map);
    EXPECT_EQ(win32::drive_root('c'), drives.root('c'));
}

// A user without a map gets one that names every host path under z:.
TEST(DriveMap, DefaultFolderIsMadeWithZOnTheHostRoot)
{
    TempDrives drives;
    char const* previous = std::getenv("XDG_CONFIG_HOME");
    std::optional<std::string> const saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", drives.base().c_str(), 1);

    std::string const folder = win32::default_drive_map_folder();
    EXPECT_EQ(folder, drives.base() + "/quorvane/dosdevices");
    EXPECT_EQ(fs::read_symlink(folder + "/z:"), "/");
    // An existing map is the user's: it is left as it is.
    fs::remove(folder + "/z:");
    EXPECT_EQ(win32::default_drive_map_folder(), folder);
    EXPECT_FALSE(TempDrives::exists(folder + "/z:"));

    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}
