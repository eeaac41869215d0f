// SPDX-License-Identifier: GPL-3.0-or-later
// The backup promise while the drive moves under a running program: c: is
// linked to the disk image c.img, and the user copies another machine's
// disk over it, renames the volume, or makes a second machine from a copy
// of the first's disk. The logos are read back with mcopy.

#include "store/LogoStore.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"

#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

using store::Slot;
using store::tests::error_of;
using store::tests::FreshRun;
using store::tests::NoError;
using win32::TempDrives;
using win32::testing::DiskImage;
using win32::testing::ImageKind;

namespace {

std::string bitmap(int variant)
{
    auto const bytes = vcl::testing::build_bitmap(
        8, 10, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 17 + variant * 41) % 256); });
    return std::string(bytes.begin(), bytes.end());
}

char const* const system_files[] = { "logo.sys", "windows/logow.sys", "windows/logos.sys" };
constexpr Slot AllSlots[] = { Slot::StartUp, Slot::Shutting, Slot::Off };
using Logos = std::array<std::string, 3>;

std::string today()
{
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

// Which test bitmap each logo is ("bitmap 4", "chosen", "other"), so that
// a failure reads without the bytes.
std::array<std::string, 3> named(Logos const& logos)
{
    std::array<std::string, 3> names;
    for (std::size_t i = 0; i < 3; ++i) {
        names[i] = "other";
        for (int variant = 1; variant <= 9; ++variant) {
            if (logos[i] == bitmap(variant))
                names[i] = "bitmap " + std::to_string(variant);
        }
        if (logos[i] == bitmap(42))
            names[i] = "chosen";
    }
    return names;
}

class MovingDrive : public ::testing::TestWithParam<ImageKind> {
public:
    MovingDrive()
        : drives({ 'h' })
        , first(drives.base() + "/c.img", GetParam(), "WIN98")
    {
        set_serial(first, "1A2B3C4D");
        put_logos(first, first_originals);
        TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
        TempDrives::write_file(drives.host_path('h', "bitmaps/new.bmp"), bitmap(42));
        win32::use_drive_map({ { 'c', first.path() }, { 'h', drives.root('h') } });
        win32::reset_current_directories();
        EXPECT_TRUE(SetCurrentDirectoryA("H:\\home"));
        run = std::make_unique<FreshRun>();
    }

    static void set_serial(DiskImage const& image, std::string const& serial)
    {
        std::string output;
        std::string const drive = "::";
        char offset[32];
        std::snprintf(offset, sizeof offset, "@@%llu", static_cast<unsigned long long>(image.offset()));
        EXPECT_EQ(win32::testing::run_program({ "mlabel", "-i", image.path() + offset, "-N", serial, drive + "WIN98" },
                      &output),
            0)
            << output;
    }
    static void put_logos(DiskImage const& image, Logos const& logos)
    {
        for (int i = 0; i < 3; ++i)
            image.write_file(system_files[i], logos[i]);
    }
    // The logos that c.img holds now, read with mcopy.
    Logos logos_of_c() const
    {
        DiskImage const c = DiskImage::seen_at(first, first.path());
        return { c.read_file(system_files[0]), c.read_file(system_files[1]), c.read_file(system_files[2]) };
    }
    std::string home(std::string const& inside) const { return drives.host_path('h', "home/" + inside); }
    Logos backup_in(std::string const& folder) const
    {
        return { TempDrives::read_file(home(folder + "/logo.sys")), TempDrives::read_file(home(folder + "/logow.sys")),
            TempDrives::read_file(home(folder + "/logos.sys")) };
    }

    void confirm(Slot slot)
    {
        run->logo_store.MarkLogo(slot);
        run->view.chosen_file = "H:\\bitmaps\\new.bmp";
        run->logo_store.Confirm();
    }

    Logos const first_originals { bitmap(1), bitmap(2), bitmap(3) };
    Logos const second_originals { bitmap(4), bitmap(5), bitmap(6) };
    TempDrives drives;
    DiskImage first;
    std::unique_ptr<FreshRun> run;
};

// Another machine's disk copied over the image (cp keeps the file, mv puts
// another in its place) while the program runs: Restore and OK act on the
// drive c: now is, never with the first drive's backup; the first drive's
// backup stays as it was.
TEST_P(MovingDrive, AnImageReplacedWhileTheProgramRunsIsTakenForTheDriveItNowIs)
{
    struct Case {
        char const* name;
        bool moved;
        bool restore;
    };
    Case const cases[] = {
        { "cp, then Restore", false, true },
        { "cp, then OK", false, false },
        { "mv, then Restore", true, true },
        { "mv, then OK", true, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home(""));
        TempDrives::write_file(home("logo.dat"), "");
        {
            DiskImage const fresh(first.path(), GetParam(), "WIN98");
            set_serial(fresh, "1A2B3C4D");
            put_logos(fresh, first_originals);
        }
        run = std::make_unique<FreshRun>();
        ASSERT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), NoError);
        confirm(Slot::Shutting);

        // The second machine's disk, of the same kind and size, another serial.
        std::string const second_path = drives.base() + "/second.img";
        {
            DiskImage const second(first, second_path);
            set_serial(second, "5E6F7A8B");
            put_logos(second, second_originals);
        }
        if (c.moved) {
            std::filesystem::rename(second_path, first.path());
        } else {
            DiskImage const copied(DiskImage::seen_at(first, second_path), first.path());
            std::filesystem::remove(second_path);
        }

        if (c.restore) {
            EXPECT_EQ(error_of([&] { run->logo_store.RestoreBackups(); }), NoError);
            EXPECT_EQ(named(logos_of_c()), named(second_originals)) << "another drive's backup was restored";
        } else {
            EXPECT_EQ(error_of([&] { confirm(Slot::Off); }), NoError);
            EXPECT_EQ(named(logos_of_c()), named(Logos { bitmap(4), bitmap(5), bitmap(42) }));
        }
        // The second drive got its own backup before anything was written.
        EXPECT_EQ(named(backup_in("original WIN98 5E6F-7A8B")), named(second_originals));
        EXPECT_EQ(named(backup_in("original")), named(first_originals)) << "the first drive's backup changed";
        EXPECT_TRUE(run->view.previews[0].Image()
            == std::vector<std::uint8_t>(second_originals[0].begin() + 14, second_originals[0].end()))
            << "the preview does not show the drive c: now is";
    }
}

// A renamed volume is the same disk: no second backup, and Restore brings
// back the real originals, from the backup recorded with the old label.
TEST_P(MovingDrive, ARenamedVolumeKeepsItsBackup)
{
    ASSERT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), NoError);
    for (Slot slot : AllSlots)
        confirm(slot);
    // Renamed in a copy that then takes the image's place, so that the
    // file layer reads the volume afresh, as a new start of the program
    // does.
    std::string const renamed_path = drives.base() + "/renamed.img";
    {
        DiskImage const renamed(first, renamed_path);
        std::string output;
        char offset[32];
        std::snprintf(offset, sizeof offset, "@@%llu", static_cast<unsigned long long>(renamed.offset()));
        ASSERT_EQ(win32::testing::run_program({ "mlabel", "-i", renamed_path + offset, "::RENAMED" }, &output), 0)
            << output;
    }
    std::filesystem::rename(renamed_path, first.path());

    run = std::make_unique<FreshRun>();
    ASSERT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), NoError);
    EXPECT_EQ(TempDrives::list_folder(home("")), (std::vector<std::string> { "logo.dat", "original" }));
    EXPECT_EQ(error_of([&] { run->logo_store.RestoreBackups(); }), NoError);
    EXPECT_EQ(named(logos_of_c()), named(first_originals));
}

// A second machine made from a copy of the first's disk (same serial, same
// label), its switch-off logo changed before the program sees it: Restore
// on it keeps that logo first, and says so; the first disk keeps its own.
TEST_P(MovingDrive, TwoCopiesOfOneDiskLoseNothing)
{
    ASSERT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), NoError);
    std::string const copy_path = drives.base() + "/copy.img";
    DiskImage const copy(first, copy_path);
    copy.write_file("windows/logos.sys", bitmap(9));

    win32::use_drive_map({ { 'c', copy_path }, { 'h', drives.root('h') } });
    win32::reset_current_directories();
    ASSERT_TRUE(SetCurrentDirectoryA("H:\\home"));
    run = std::make_unique<FreshRun>();
    ASSERT_EQ(error_of([&] { run->logo_store.StartUpRefresh(); }), NoError);
    std::string const kept_folder = "kept logos WIN98 1A2B-3C4D " + today();
    EXPECT_EQ(error_of([&] { run->logo_store.RestoreBackups(); }),
        "The logo c:\\windows\\logos.sys was neither its original nor what Quorvane last wrote to it, so it was kept "
        "in H:\\home\\"
            + kept_folder + "\\logos.sys before it was written over");
    EXPECT_TRUE(TempDrives::read_file(home(kept_folder + "/logos.sys")) == bitmap(9)) << "the kept copy";
    EXPECT_TRUE(copy.read_file("windows/logos.sys") == first_originals[2]) << "the copy's switch-off logo";
    EXPECT_EQ(named(logos_of_c()), named(first_originals)) << "the first disk";
}

INSTANTIATE_TEST_SUITE_P(Images, MovingDrive, ::testing::Values(ImageKind::Floppy, ImageKind::PartitionedFat16),
    [](::testing::TestParamInfo<ImageKind> const& kind) { return std::string(win32::testing::name_of(kind.param)); });

}
