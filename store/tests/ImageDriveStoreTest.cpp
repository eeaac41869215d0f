// SPDX-License-Identifier: GPL-3.0-or-later
// The logo store with c: a FAT disk image of each kind the file layer reads
// and the program's home on a host folder, h:\home, as a user has it who
// points c: at a virtual machine's disk. After every step that writes, the
// image's files are copied out with mcopy and compared byte for byte, and
// fsck.fat must find nothing wrong in its file system. Nothing but the logos
// is ever written in the image.

#include "store/LogoStore.h"

#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/Windows.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using store::Slot;
using store::tests::detail_of;
using store::tests::error_of;
using store::tests::FakeView;
using store::tests::NoError;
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

class ImageDriveStore : public ::testing::TestWithParam<ImageKind> {
public:
    ImageDriveStore()
        : drives({ 'h' })
        , image(drives.base() + "/win98.img", GetParam(), "WIN98")
    {
        for (int i = 0; i < 3; ++i)
            image.write_file(system_files[i], original(i));
        TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
        TempDrives::write_file(drives.host_path('h', "bitmaps/one.bmp"), bitmap(10));
        TempDrives::write_file(drives.host_path('h', "bitmaps/three.bmp"), bitmap(30));
        drives.map_image(image.path(), 'h', "home");
        store_pointer = &logo_store;
    }

    static std::string original(int slot) { return bitmap(slot + 1); }

    // The three logos as the image holds them.
    std::array<std::string, 3> logos() const
    {
        return { image.read_file(system_files[0]), image.read_file(system_files[1]), image.read_file(system_files[2]) };
    }

    TempDrives drives;
    DiskImage image;
    store::LogoStore* store_pointer = nullptr;
    FakeView view { store_pointer };
    store::LogoStore logo_store { view };
};

TEST_P(ImageDriveStore, BackupReplaceOneReplaceThreeAndRestore)
{
    using Logos = std::array<std::string, 3>;
    Logos const originals = { original(0), original(1), original(2) };

    image.write_file("temp/notes.txt", "the user's");
    auto const entries_before = image.entries();
    logo_store.StartUpRefresh();
    char const* const backups[] = { "logo.sys", "logow.sys", "logos.sys" };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TempDrives::read_file(drives.host_path('h', std::string("home/original/") + backups[i])), originals[i])
            << "backup of " << system_files[i];
    }
    EXPECT_EQ(logos(), originals);
    // The backup knows the image by its volume serial number and label.
    std::string const record = TempDrives::read_file(drives.host_path('h', "home/original/drive.dat"));
    EXPECT_TRUE(record.starts_with("serial ")) << record;
    EXPECT_TRUE(record.ends_with("\r\nlabel WIN98\r\n")) << record;
    EXPECT_EQ(record.size(), std::string("serial 1234-ABCD\r\nlabel WIN98\r\n").size()) << record;
    EXPECT_EQ(image.entries(), entries_before) << "the start-up wrote in the image";
    auto const loaded = view.previews[1].Image();
    EXPECT_FALSE(loaded.empty()) << "the shutting-down preview did not load";
    EXPECT_EQ(image.check(), "0") << "after the start-up refresh";

    logo_store.MarkLogo(Slot::Shutting);
    view.chosen_file = "H:\\bitmaps\\one.bmp";
    logo_store.Confirm();
    EXPECT_EQ(logos(), (Logos { original(0), bitmap(10), original(2) }));
    EXPECT_EQ(image.check(), "0") << "after replacing one logo";

    for (Slot slot : AllSlots)
        logo_store.MarkLogo(slot);
    view.chosen_file = "h:\\BITMAPS\\THREE.BMP";
    logo_store.Confirm();
    EXPECT_EQ(logos(), (Logos { bitmap(30), bitmap(30), bitmap(30) }));
    EXPECT_EQ(image.check(), "0") << "after replacing three logos";

    logo_store.RestoreBackups();
    EXPECT_EQ(logos(), originals);
    EXPECT_EQ(image.check(), "0") << "after the restore";

    logo_store.CloseDown();
    EXPECT_EQ(image.read_file("temp/notes.txt"), "the user's");
    EXPECT_EQ(logos(), originals);
    EXPECT_EQ(image.check(), "0") << "after the close-down";
    // Nothing of the program's own is left in the image: its entries are
    // those it had, their attributes included.
    EXPECT_EQ(image.entries(), entries_before);
}

// A virtual machine running on the image holds it open for writing: the
// program writes nothing there, yet the start-up backs the logos up on the
// host and shows every preview, read straight from the image, and a
// confirm is refused with the image left as it was.
TEST_P(ImageDriveStore, AnImageInUseShowsItsPreviewsAndIsLeftAsItWas)
{
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t const holder = ::fork();
    if (holder == 0) {
        ::close(release[1]);
        ::close(ready[0]);
        int const fd = ::open(image.path().c_str(), O_RDWR);
        char const answer = fd >= 0 ? 'y' : 'n';
        [[maybe_unused]] auto const put = ::write(ready[1], &answer, 1);
        char ignored;
        [[maybe_unused]] auto const got = ::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(release[0]);
    ::close(ready[1]);
    char answer = 'n';
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    std::string const before = image.bytes();

    EXPECT_EQ(error_of([&] { logo_store.StartUpRefresh(); }), NoError);
    for (Slot slot : AllSlots)
        EXPECT_EQ(view.previews[static_cast<std::size_t>(slot)].Image().size(), original(0).size() - 14);
    EXPECT_EQ(TempDrives::read_file(drives.host_path('h', "home/original/logos.sys")), original(2));
    logo_store.MarkLogo(Slot::StartUp);
    view.chosen_file = "H:\\bitmaps\\one.bmp";
    EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), "Cannot create file c:\\logo.sys");
    // Beneath the report: who holds the image, and what to do.
    for (auto const& step : std::vector<std::function<void()>> { [&] { logo_store.Confirm(); },
             [&] { logo_store.RestoreBackups(); } }) {
        std::string const detail = detail_of(step);
        EXPECT_NE(detail.find(image.path() + " is in use"), std::string::npos) << detail;
        EXPECT_NE(detail.find("Shut the virtual machine down first, then try again"), std::string::npos) << detail;
    }
    EXPECT_EQ(error_of([&] { logo_store.RestoreBackups(); }), rtl::EInOutError::MessageFor(ERROR_SHARING_VIOLATION));
    logo_store.CloseDown();

    ::close(release[1]);
    ::close(ready[0]);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(image.bytes() == before) << "the image changed";
}

// An image the user may not write: the restore is refused with error 19,
// and beneath it the report says what the drive is and what to do.
TEST_P(ImageDriveStore, ARestoreOnAnImageThatMayNotBeWrittenSaysWhy)
{
    EXPECT_EQ(error_of([&] { logo_store.StartUpRefresh(); }), NoError);
    std::string const before = image.bytes();
    win32::ScopedSysCalls calls;
    // As for a user without write permission (the tests may run as root,
    // whom the mode bits do not stop).
    calls->access = [real = calls->access, path = image.path()](char const* name, int mode) {
        if (path == name && (mode & W_OK) != 0) {
            errno = EACCES;
            return -1;
        }
        return real(name, mode);
    };
    EXPECT_EQ(error_of([&] { logo_store.RestoreBackups(); }), rtl::EInOutError::MessageFor(ERROR_WRITE_PROTECT));
    std::string const detail = detail_of([&] { logo_store.RestoreBackups(); });
    EXPECT_NE(detail.find(image.path() + " may not be written by you"), std::string::npos) << detail;
    EXPECT_NE(detail.find("Make the image file writable for you"), std::string::npos) << detail;
    EXPECT_TRUE(image.bytes() == before) << "the image changed";
}

// An image of a machine with no start-up logo: the preview shows the
// screen built into its IO.SYS, read in place, until a start-up logo is
// chosen, and again after the restore takes that logo away.
// A logo made where there was none has the directory entry Windows 98
// makes (below).
void expect_made_as_windows_does(DiskImage const& image);

TEST_P(ImageDriveStore, NoStartUpLogoShowsTheScreenBuiltIntoIoSys)
{
    auto const built_in = vcl::testing::build_bitmap(
        320, 400, [](int x, int y) { return static_cast<std::uint8_t>((x / 32) ^ (y / 40)); });
    auto const io_sys = logo::testing::made_up_io_sys(logo::testing::compress_screen(built_in));
    std::string const io_sys_bytes(io_sys.begin(), io_sys.end());
    std::vector<std::uint8_t> const held(built_in.begin() + 14, built_in.end());
    image.write_file("IO.SYS", io_sys_bytes);
    image.set_attribute("IO.SYS", "+r");
    image.set_attribute("IO.SYS", "+h");
    image.set_attribute("IO.SYS", "+s");
    // The logo.sys the fixture put there is taken away, with mtools.
    EXPECT_EQ(win32::testing::run_program(
                  { "mdel", "-i", image.path() + "@@" + std::to_string(image.offset()), "::/logo.sys" }),
        0);
    ASSERT_FALSE(image.exists("logo.sys"));

    logo_store.StartUpRefresh();
    EXPECT_EQ(view.previews[0].Image(), held);
    EXPECT_FALSE(image.exists("logo.sys"));
    EXPECT_FALSE(image.exists("temp/logo.bmp"));

    logo_store.MarkLogo(Slot::StartUp);
    view.chosen_file = "H:\\bitmaps\\one.bmp";
    logo_store.Confirm();
    EXPECT_EQ(image.read_file("logo.sys"), bitmap(10));
    // Made where there was none, it is named as Windows 98 names it: in
    // capitals, with no lower-case flags and no long name.
    EXPECT_TRUE(image.entries().contains("LOGO.SYS")) << testing::PrintToString(image.entries());
    expect_made_as_windows_does(image);

    logo_store.RestoreBackups();
    EXPECT_FALSE(image.exists("logo.sys"));
    EXPECT_EQ(view.previews[0].Image(), held);
    EXPECT_EQ(image.read_file("IO.SYS"), io_sys_bytes);
    EXPECT_EQ(image.entries().at("IO.SYS").find('H') != std::string::npos, true) << image.entries().at("IO.SYS");
    logo_store.CloseDown();
    EXPECT_EQ(image.check(), "0");
}

// The 32-byte directory entry of a short name ("LOGO    SYS") in the root
// folder of a FAT12 or FAT16 file system, read from the image's bytes, and
// whether a long-name entry stands before it; nothing on FAT32, whose root
// folder is a chain of clusters, or when there is no such entry.
struct RootEntry {
    std::string bytes;
    bool long_name = false;
};

std::optional<RootEntry> root_entry(DiskImage const& image, std::string const& short_name)
{
    std::string const disk = image.bytes();
    std::string const boot = disk.substr(image.offset(), 512);
    auto const word = [&](std::size_t at) {
        return unsigned(static_cast<unsigned char>(boot[at])) | unsigned(static_cast<unsigned char>(boot[at + 1])) << 8;
    };
    unsigned const sector = word(11);
    unsigned const fat_sectors = word(22);
    unsigned const root_entries = word(17);
    if (fat_sectors == 0 || root_entries == 0)
        return std::nullopt;
    std::size_t const root = image.offset()
        + std::size_t { sector } * (word(14) + std::size_t { static_cast<unsigned char>(boot[16]) } * fat_sectors);
    for (unsigned i = 0; i < root_entries; ++i) {
        std::string const entry = disk.substr(root + 32 * i, 32);
        if (entry[0] == '\0')
            break;
        if (entry.compare(0, 11, short_name) == 0 && (entry[11] & 0x0F) != 0x0F) {
            bool const long_name = i > 0 && (disk[root + 32 * (i - 1) + 11] & 0x3F) == 0x0F
                && static_cast<unsigned char>(disk[root + 32 * (i - 1)]) != 0xE5;
            return RootEntry { entry, long_name };
        }
    }
    return std::nullopt;
}

void expect_made_as_windows_does(DiskImage const& image)
{
    if (auto const entry = root_entry(image, "LOGO    SYS")) {
        EXPECT_FALSE(entry->long_name);
        EXPECT_EQ(int(entry->bytes[12]), 0) << "lower-case flags";
    }
}

// Windows 98 leaves its logos under upper-case 8.3 names (no long name, no
// lower-case flags), and may leave them hidden, system or read-only. A
// replace and a restore keep each logo's name in that case and its
// attributes; a read-only logo is refused and left as it was.
TEST_P(ImageDriveStore, LogosKeepTheirUpperCaseNamesAndAttributes)
{
    DiskImage boot98(drives.base() + "/boot98.img", GetParam(), "WIN98");
    char const* const names[] = { "LOGO.SYS", "WINDOWS/LOGOW.SYS", "WINDOWS/LOGOS.SYS" };
    char const* const attributes[] = { "+h +s", "+h", "+s +r" };
    for (int i = 0; i < 3; ++i) {
        boot98.write_file(names[i], original(i));
        for (std::string const& change : { std::string(attributes[i]).substr(0, 2), std::string(attributes[i]).substr(2) })
            if (change.find_first_not_of(' ') != std::string::npos)
                boot98.set_attribute(names[i], change.substr(change.find_first_not_of(' ')));
    }
    auto const entries_before = boot98.entries();
    ASSERT_EQ(entries_before.at("LOGO.SYS"), "ASH") << "the image is not made as Windows 98 leaves it";
    ASSERT_EQ(entries_before.at("WINDOWS/LOGOS.SYS"), "ASR");
    auto const entry_before = root_entry(boot98, "LOGO    SYS");
    if (entry_before) {
        ASSERT_FALSE(entry_before->long_name);
        ASSERT_EQ(entry_before->bytes[12], '\0') << "mcopy gave LOGO.SYS lower-case flags";
    }
    drives.map_image(boot98.path(), 'h', "home");

    logo_store.StartUpRefresh();
    for (Slot slot : AllSlots)
        logo_store.MarkLogo(slot);
    view.chosen_file = "H:\\bitmaps\\one.bmp";
    EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), "Cannot create file c:\\windows\\logos.sys");
    EXPECT_EQ(boot98.read_file("LOGO.SYS"), bitmap(10));
    EXPECT_EQ(boot98.read_file("WINDOWS/LOGOW.SYS"), bitmap(10));
    EXPECT_EQ(boot98.read_file("WINDOWS/LOGOS.SYS"), original(2));
    EXPECT_EQ(boot98.entries(), entries_before) << "after the replace";
    logo_store.Cancel();

    EXPECT_EQ(error_of([&] { logo_store.RestoreBackups(); }), "File access denied")
        << "the read-only logo is not restored over";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boot98.read_file(names[i]), original(i)) << names[i];
    EXPECT_EQ(boot98.entries(), entries_before) << "after the restore";
    // The directory entry itself: the upper-case name alone, no long name,
    // no lower-case flags, hidden and system (and archive) set.
    if (auto const entry = root_entry(boot98, "LOGO    SYS"); entry_before) {
        ASSERT_TRUE(entry.has_value());
        EXPECT_FALSE(entry->long_name);
        EXPECT_EQ(int(entry->bytes[12]), 0) << "lower-case flags";
        EXPECT_EQ(int(entry->bytes[11]), 0x20 | 0x04 | 0x02) << "attributes";
    }
    EXPECT_EQ(boot98.check(), "0");
}

INSTANTIATE_TEST_SUITE_P(Images, ImageDriveStore,
    ::testing::Values(ImageKind::Floppy, ImageKind::PartitionedFat16, ImageKind::PartitionedFat32, ImageKind::FixedVhd),
    [](::testing::TestParamInfo<ImageKind> const& param) { return win32::testing::name_of(param.param); });

}
