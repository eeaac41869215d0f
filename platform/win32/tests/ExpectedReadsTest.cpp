// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - files told as about to be read (expect_whole_reads) on a drive
// that is a disk image: asked for together, and answered as they would be
// without the hint, whatever happened to the image since.
#include "platform/win32/Windows.h"
#include "platform/win32/functions/ExpectedReads.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/ReadThroughLayer.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using win32::TempDrives;
using win32::testing::DiskImage;
using win32::testing::ImageKind;
using win32::testing::read_through_layer;

std::vector<std::string> const logos { "c:\\logo.sys", "c:\\windows\\logow.sys", "c:\\windows\\logos.sys" };

// The logos of a disk with other files beside them: those of c:\windows of
// one length, so that what one program copies of both must be told apart.
DiskImage logo_disk(TempDrives const& drives)
{
    DiskImage image(drives.base() + "/disk.img", ImageKind::PartitionedFat16);
    image.write_file("LOGO.SYS", "START UP");
    image.write_file("windows/logow.sys", "SHUTTING");
    image.write_file("windows/LOGOS.SYS", "SWITCHED");
    image.write_file("windows/logox.sys", "NOT ASKED");
    image.write_file("windows/other.dll", "OTHER");
    return image;
}

// The programs started while `run` runs.
int programs_during(std::function<void()> const& run)
{
    int started = 0;
    win32::ScopedSysCalls calls;
    calls->spawn = [spawn = calls->spawn, &started](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                       posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
        ++started;
        return spawn(pid, file, actions, attributes, argv, envp);
    };
    run();
    return started;
}

TEST(ExpectedReads, TheLogosAreAskedForOnceForEachFolderAndReadAsTheyAre)
{
    TempDrives drives({ 'd' });
    DiskImage const image = logo_disk(drives);
    drives.map_image(image.path());
    std::vector<std::string> read;
    int const programs = programs_during([&] {
        win32::expect_whole_reads(logos);
        for (std::string const& logo : logos)
            read.push_back(read_through_layer(logo.c_str()));
    });
    EXPECT_EQ(read, (std::vector<std::string> { "START UP", "SHUTTING", "SWITCHED" }));
    // The root listed whole (names, attributes) with its logo's bytes, and
    // c:\windows: its two logos' entries, attributes and bytes. Without
    // the hint each logo takes its own.
    EXPECT_EQ(programs, 6);

    TempDrives again({ 'd' });
    DiskImage const same = logo_disk(again);
    again.map_image(same.path());
    EXPECT_GT(programs_during([&] {
        for (std::string const& logo : logos)
            read_through_layer(logo.c_str());
    }),
        programs);
}

// Another program changes the image after the hint: what the hint's
// programs read is not taken for the files.
TEST(ExpectedReads, AnImageChangedSinceIsReadAfresh)
{
    TempDrives drives({ 'd' });
    DiskImage const image = logo_disk(drives);
    drives.map_image(image.path());
    win32::expect_whole_reads(logos);
    image.write_file("windows/logow.sys", "CHANGED BY ANOTHER");
    EXPECT_EQ(read_through_layer("c:\\windows\\logow.sys"), "CHANGED BY ANOTHER");
    EXPECT_EQ(read_through_layer("c:\\windows\\logos.sys"), "SWITCHED");
}

// Names told that are not there, or that the hint cannot ask for: each
// question is answered as without the hint.
TEST(ExpectedReads, NamesNotThereAreAnsweredAsWithoutTheHint)
{
    TempDrives drives({ 'd' });
    DiskImage const image = logo_disk(drives);
    drives.map_image(image.path());
    struct Case {
        char const* name;
        std::string read;
    };
    Case const cases[] = {
        { "c:\\windows\\absent.sys", "<cannot open: 2>" },
        { "c:\\nowhere\\logo.sys", "<cannot open: 3>" },
        { "c:\\windows\\other.dll\\logo.sys", "<cannot open: 3>" },
        { "c:\\windows\\logo[1].sys", "<cannot open: 2>" },
        { "c:\\windows\\logow.sys", "SHUTTING" },
    };
    std::vector<std::string> names;
    for (Case const& one : cases)
        names.push_back(one.name);
    win32::expect_whole_reads(names);
    for (Case const& one : cases)
        EXPECT_EQ(read_through_layer(one.name), one.read) << one.name;
}

}
