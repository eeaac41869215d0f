// SPDX-License-Identifier: GPL-3.0-or-later
// Two drives, one home: a user with two virtual machines links c: to the
// first one's drive, later to the second one's, and back. Each drive gets
// its own backup in the one home folder, h:\home, and a restore puts back
// only the backup of the drive c: is then; on folder drives and on FAT disk
// images of each kind, whose files are read back with mcopy.

#include "store/LogoStore.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

using store::Slot;
using store::tests::error_of;
using store::tests::FreshRun;
using win32::TempDrives;
using win32::testing::DiskImage;
using win32::testing::ImageKind;

namespace {

std::string bitmap(int variant)
{
    auto const bytes = vcl::testing::build_bitmap(
        8, 10, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 5 + y * 11 + variant * 37) % 256); });
    return std::string(bytes.begin(), bytes.end());
}

char const* const system_files[] = { "logo.sys", "windows/logow.sys", "windows/logos.sys" };
constexpr Slot AllSlots[] = { Slot::StartUp, Slot::Shutting, Slot::Off };

// A drive for c:, a host folder or a disk image, with its files read and
// written from outside the program.
class Drive {
public:
    virtual ~Drive() = default;
    // What the drive map links c: to.
    virtual std::string target() const = 0;
    virtual void put(std::string const& inside, std::string const& bytes) = 0;
    virtual std::optional<std::string> get(std::string const& inside) const = 0;

    // The logos as the drive holds them, nothing for a missing one.
    std::array<std::optional<std::string>, 3> logos() const
    {
        return { get(system_files[0]), get(system_files[1]), get(system_files[2]) };
    }
};

class FolderDrive : public Drive {
public:
    explicit FolderDrive(std::string root)
        : m_root(std::move(root))
    {
    }
    std::string target() const override { return m_root; }
    void put(std::string const& inside, std::string const& bytes) override
    {
        TempDrives::write_file(m_root + "/" + inside, bytes);
    }
    std::optional<std::string> get(std::string const& inside) const override
    {
        if (!TempDrives::exists(m_root + "/" + inside))
            return std::nullopt;
        return TempDrives::read_file(m_root + "/" + inside);
    }

private:
    std::string m_root;
};

class ImageDrive : public Drive {
public:
    ImageDrive(std::string const& path, ImageKind kind)
        : m_image(path, kind, "WIN98")
    {
    }
    std::string target() const override { return m_image.path(); }
    void put(std::string const& inside, std::string const& bytes) override { m_image.write_file(inside, bytes); }
    std::optional<std::string> get(std::string const& inside) const override
    {
        if (!m_image.exists(inside))
            return std::nullopt;
        return m_image.read_file(inside);
    }
    std::string check() const { return m_image.check(); }

private:
    DiskImage m_image;
};

// Empty for a folder drive.
struct Kind {
    char const* name;
    std::optional<ImageKind> image;
};

void PrintTo(Kind const& kind, std::ostream* out)
{
    *out << kind.name;
}

class TwoDrivesOneHome : public ::testing::TestWithParam<Kind> {
public:
    TwoDrivesOneHome()
    {
        if (GetParam().image) {
            // Both images have the same label, as two machines set up alike
            // do: their serial numbers tell them apart.
            first = std::make_unique<ImageDrive>(drives.base() + "/first.img", *GetParam().image);
            second = std::make_unique<ImageDrive>(drives.base() + "/second.img", *GetParam().image);
        } else {
            first = std::make_unique<FolderDrive>(drives.root('a'));
            second = std::make_unique<FolderDrive>(drives.root('b'));
        }
        TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
        TempDrives::write_file(drives.host_path('h', "bitmaps/new.bmp"), bitmap(42));
    }

    // Links c: to `drive` and starts a new run from the home folder, as the
    // program does when started after the link changed.
    void link_c_to(Drive const& drive)
    {
        win32::use_drive_map({ { 'c', drive.target() }, { 'h', drives.root('h') } });
        win32::reset_current_directories();
        ASSERT_TRUE(SetCurrentDirectoryA("H:\\home"));
        run = std::make_unique<FreshRun>();
    }

    void confirm_all()
    {
        for (Slot slot : AllSlots)
            run->logo_store.MarkLogo(slot);
        run->view.chosen_file = "H:\\bitmaps\\new.bmp";
        run->logo_store.Confirm();
    }

    TempDrives drives { 'h', 'a', 'b' };
    std::unique_ptr<Drive> first;
    std::unique_ptr<Drive> second;
    std::unique_ptr<FreshRun> run;
};

using Logos = std::array<std::optional<std::string>, 3>;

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
        // The previews are tried all the same, and say they cannot be read.
        EXPECT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), reason + ". Cannot open file c:\\logo.sys");
        EXPECT_EQ(TempDrives::list_folder(drives.host_path('h', "home")), std::vector<std::string> { "logo.dat" });
        run.logo_store.MarkLogo(Slot::StartUp);
        run.view.chosen_file = "H:\\bitmaps\\new.bmp";
        EXPECT_EQ(error_of([&] { run.logo_store.Confirm(); }),
            "The logos have no back-up yet, so they are not changed: " + reason);
    }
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
