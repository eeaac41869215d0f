// SPDX-License-Identifier: GPL-3.0-or-later
// Two drives, one home: a user with two virtual machines links c: to the
// first one's drive, later to the second one's, and back. Each drive gets
// its own backup in the one home folder, h:\home, and a restore puts back
// only the backup of the drive c: is then; on folder drives and on FAT disk
// images of each kind, whose files are read back with mcopy.

#include "store/LogoStore.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"
#include "store/tests/TwoDrives.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>

using store::Slot;
using store::tests::AllSlots;
using store::tests::bitmap;
using store::tests::error_of;
using store::tests::FreshRun;
using store::tests::ImageDrive;
using store::tests::Logos;
using store::tests::system_files;
using win32::TempDrives;
using win32::testing::ImageKind;

namespace {

// Empty for a folder drive.
struct Kind {
    char const* name;
    std::optional<ImageKind> image;
};

void PrintTo(Kind const& kind, std::ostream* out)
{
    *out << kind.name;
}

class TwoDrivesOneHome : public ::testing::TestWithParam<Kind>, public store::tests::TwoDrives {
public:
    TwoDrivesOneHome()
        : TwoDrives(GetParam().image)
    {
    }
};


TEST_P(TwoDrivesOneHome, EachDriveEndsWithItsOwnOriginals)
{
    // The first drive has all three logos; the second has no start-up logo,
    // as most systems have none.
    Logos const first_originals = { bitmap(1), bitmap(2), bitmap(3) };
    Logos const second_originals = { std::nullopt, bitmap(5), bitmap(6) };
    for (int i = 0; i < 3; ++i) {
        first->put(system_files[i], *first_originals[i]);
        if (second_originals[i])
            second->put(system_files[i], *second_originals[i]);
    }
    second->put("windows/other.txt", "the second machine's own");
    Logos const chosen = { bitmap(42), bitmap(42), bitmap(42) };

    // Backed up on the first drive, which is then changed.
    link_c_to(*first);
    EXPECT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), "<none>");
    EXPECT_EQ(error_of([&] { confirm_all(); }), "<none>");
    EXPECT_EQ(first->logos(), chosen);

    // The second drive gets a backup of its own before anything is written.
    link_c_to(*second);
    EXPECT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), "<none>");
    EXPECT_EQ(run->view.previews[2].Image().size(), second_originals[2]->size() - 14);
    EXPECT_EQ(error_of([&] { confirm_all(); }), "<none>");
    EXPECT_EQ(second->logos(), chosen);
    EXPECT_EQ(error_of([&] { run->logo_store.RestoreBackups(); }), "<none>");
    EXPECT_EQ(second->logos(), second_originals) << "the second drive's restore";
    EXPECT_TRUE(run->view.previews[0].Empty());
    EXPECT_EQ(first->logos(), chosen) << "the first drive is not touched";

    // Back on the first drive, its own backup is restored.
    link_c_to(*first);
    EXPECT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), "<none>");
    EXPECT_EQ(error_of([&] { run->logo_store.RestoreBackups(); }), "<none>");
    EXPECT_EQ(first->logos(), first_originals) << "the first drive's restore";
    EXPECT_EQ(second->logos(), second_originals);
    EXPECT_EQ(second->get("windows/other.txt"), "the second machine's own");

    // Two backups, the first drive's in "original", the second's beside it
    // under a name that tells which drive it is.
    auto const names = TempDrives::list_folder(drives.host_path('h', "home"));
    ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
    EXPECT_EQ(names[0], "logo.dat");
    EXPECT_EQ(names[1], "original");
    std::string const second_name = names[2];
    if (GetParam().image) {
        EXPECT_TRUE(second_name.starts_with("original WIN98 ")) << second_name;
        EXPECT_EQ(second_name.size(), std::string("original WIN98 1234-ABCD").size()) << second_name;
        EXPECT_EQ(dynamic_cast<ImageDrive&>(*first).check(), "0");
        EXPECT_EQ(dynamic_cast<ImageDrive&>(*second).check(), "0");
    } else {
        EXPECT_EQ(second_name, "original b");
    }
    EXPECT_EQ(TempDrives::list_folder(drives.host_path('h', "home/" + second_name)),
        (std::vector<std::string> { "absent.dat", "copies.dat", "drive.dat", "logos.sys", "logow.sys", "written.dat" }));
    EXPECT_EQ(TempDrives::read_file(drives.host_path('h', "home/" + second_name + "/absent.dat")), "logo.sys\r\n");

    // A third start on each drive makes no further backup.
    link_c_to(*second);
    EXPECT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), "<none>");
    EXPECT_EQ(TempDrives::list_folder(drives.host_path('h', "home")).size(), 3u);
}

// A folder drive is told by its host folder, however the link in the drive
// map spells it: a relative link and an absolute one to the same folder are
// one drive, with one backup.
TEST(OneFolderDrive, LinkedRelativelyOrAbsolutelyHasOneBackup)
{
    TempDrives drives { 'h', 'a' };
    for (int i = 0; i < 3; ++i)
        TempDrives::write_file(drives.root('a') + "/" + system_files[i], bitmap(i + 1));
    TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
    std::string const map = drives.base() + "/dosdevices";
    TempDrives::make_folder(map);
    std::filesystem::create_directory_symlink(drives.root('h'), map + "/h:");
    std::string const relative = std::filesystem::relative(drives.root('a'), map).string() + "/";
    for (std::string const& target : { relative, drives.root('a') }) {
        SCOPED_TRACE(target);
        std::filesystem::remove(map + "/c:");
        std::filesystem::create_directory_symlink(target, map + "/c:");
        win32::use_drive_map_folder(map);
        win32::reset_current_directories();
        ASSERT_TRUE(SetCurrentDirectoryA("H:\\home"));
        FreshRun run;
        run.logo_store.StartUpRefresh();
        EXPECT_EQ(TempDrives::list_folder(drives.host_path('h', "home")),
            (std::vector<std::string> { "logo.dat", "original" }));
    }
}

// A c: whose folder or image is missing (an unmounted partition, a moved
// image) is no drive without logos: it gets no backup, and nothing is
// written until it can be read.
TEST(UnreadableDrive, GetsNoBackupAndNoWrite)
{
    TempDrives drives { 'h' };
    TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
    TempDrives::write_file(drives.host_path('h', "bitmaps/new.bmp"), bitmap(42));
    for (std::string const& missing : { drives.base() + "/unmounted", drives.base() + "/moved.img" }) {
        SCOPED_TRACE(missing);
        win32::use_drive_map({ { 'c', missing }, { 'h', drives.root('h') } });
        win32::reset_current_directories();
        ASSERT_TRUE(SetCurrentDirectoryA("H:\\home"));
        FreshRun run;
        std::string const reason
            = "Drive c: cannot be read, so its logos cannot be backed up: " + rtl::EInOutError::MessageFor(ERROR_NOT_READY);
        // The previews are tried all the same, and say they cannot be read:
        // a failed lookup is no "missing logo".
        EXPECT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }),
            reason + ". " + rtl::EInOutError::MessageFor(ERROR_NOT_READY));
        EXPECT_EQ(TempDrives::list_folder(drives.host_path('h', "home")), std::vector<std::string> { "logo.dat" });
        run.logo_store.MarkLogo(Slot::StartUp);
        run.view.chosen_file = "H:\\bitmaps\\new.bmp";
        EXPECT_EQ(error_of([&] { run.logo_store.Confirm(); }),
            "The logos have no back-up yet, so they are not changed: " + reason);
    }
}

// A home folder that can be searched but not listed (mode 0300, which root
// does not heed, so the listing is refused through the seam): the start on
// a second drive ends with a report, makes no backup and writes nothing.
// A lookup of a name the folder does not hold needs a listing there too
// (the names are found without regard to case), so it fails as well: it
// is no answer, "there" or "missing", of which backup name is free.
TEST(HomeNotListable, TheStartOnASecondDriveEndsWithAReportAndWritesNothing)
{
    store::tests::TwoDrives two(std::nullopt);
    two.first->put_logos({ bitmap(1), bitmap(2), bitmap(3) });
    Logos const second_originals = { bitmap(4), bitmap(5), bitmap(6) };
    two.second->put_logos(second_originals);
    two.link_c_to(*two.first);
    ASSERT_EQ(error_of([&] { two.run->logo_store.StartUpRefresh(); }), "<none>");

    two.link_c_to(*two.second);
    std::string const home = two.drives.host_path('h', "home");
    long listings = 0;
    win32::ScopedSysCalls calls;
    calls->opendir = [&, real = calls->opendir](char const* path) -> DIR* {
        if (std::filesystem::path(path).lexically_normal() != std::filesystem::path(home).lexically_normal())
            return real(path);
        // A start that keeps asking has stopped judging what it is told.
        if (++listings > 10000)
            throw std::runtime_error("the start-up lists the home folder without end");
        errno = EACCES;
        return nullptr;
    };
    std::string reported;
    try {
        reported = error_of([&] { two.run->logo_store.StartUpRefresh(); });
    } catch (std::runtime_error const& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(reported, rtl::EInOutError::MessageFor(ERROR_ACCESS_DENIED));
    EXPECT_EQ(two.home(), (std::vector<std::string> { "logo.dat", "original" }));
    two.run->logo_store.MarkLogo(Slot::Off);
    two.run->view.chosen_file = "H:\\bitmaps\\new.bmp";
    EXPECT_EQ(error_of([&] { two.run->logo_store.Confirm(); }).rfind("The logos have no back-up yet", 0), 0u);
    EXPECT_EQ(two.second->logos(), second_originals);
}

Kind const kinds[] = {
    { "Folder", std::nullopt },
    { "Floppy", ImageKind::Floppy },
    { "PartitionedFat16", ImageKind::PartitionedFat16 },
    { "PartitionedFat32", ImageKind::PartitionedFat32 },
    { "FixedVhd", ImageKind::FixedVhd },
};

INSTANTIATE_TEST_SUITE_P(Drives, TwoDrivesOneHome, ::testing::ValuesIn(kinds),
    [](::testing::TestParamInfo<Kind> const& kind) { return std::string(kind.param.name); });

}
