// SPDX-License-Identifier: GPL-3.0-or-later
// The logo store with c: a container image of each format QEMU reads
// (made by qemu-img from a raw disk) and the program's home on a host
// folder, h:\home. After every step that writes, the image is read back by
// QEMU's own tools: converted to raw by qemu-img and its files copied out
// with mtools, compared byte for byte; fsck.fat checks its file system as a
// raw view of the test's own qemu-storage-daemon shows it, and "qemu-img
// check" the container.

#include "store/LogoStore.h"

#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/Windows.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/testing/ContainerImages.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"

#include "platform/win32/volumes/VolumeRegistry.h"

#include <gtest/gtest.h>

#include <array>

using store::Slot;
using store::tests::FakeView;
using win32::TempDrives;
using win32::testing::ContainerKind;
using win32::testing::DiskImage;
using win32::testing::ImageKind;

namespace {

std::string bitmap(int variant)
{
    auto const bytes = vcl::testing::build_bitmap(
        8, 10, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13 + variant * 29) % 256); });
    return std::string(bytes.begin(), bytes.end());
}

char const* const system_files[] = { "logo.sys", "windows/logow.sys", "windows/logos.sys" };
constexpr Slot AllSlots[] = { Slot::StartUp, Slot::Shutting, Slot::Off };
using Logos = std::array<std::string, 3>;

class ContainerImageStore : public ::testing::TestWithParam<ContainerKind> {
public:
    ContainerImageStore()
        : drives({ 'h' })
        , raw(drives.base() + "/made.img", ImageKind::PartitionedFat16, "WIN98")
        , container(drives.base() + "/win98." + win32::testing::format_of(GetParam()))
    {
        for (int i = 0; i < 3; ++i)
            raw.write_file(system_files[i], original(i));
        win32::testing::make_container(raw, container, GetParam());
        TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
        TempDrives::write_file(drives.host_path('h', "bitmaps/one.bmp"), bitmap(10));
        TempDrives::write_file(drives.host_path('h', "bitmaps/three.bmp"), bitmap(30));
        drives.map_image(container, 'h', "home");
        store_pointer = &logo_store;
    }

    static std::string original(int slot) { return bitmap(slot + 1); }

    // The three logos as QEMU reads them out of the container.
    Logos logos() const
    {
        DiskImage const back = win32::testing::converted(container, GetParam(), raw, drives.base() + "/back.img");
        return { back.read_file(system_files[0]), back.read_file(system_files[1]), back.read_file(system_files[2]) };
    }

    // What fsck.fat says of the file system on a raw view of the container,
    // and qemu-img of the container.
    std::string checked() const
    {
        std::string const container_check = win32::testing::qemu_check(container, GetParam(), true);
        if (container_check != "0")
            return "qemu-img check: " + container_check;
        win32::testing::RawView const shown(container, GetParam(), raw, drives.base() + "/view.img");
        if (!shown.shown())
            return "no raw view";
        return shown.disk().check();
    }

    TempDrives drives;
    DiskImage raw;
    std::string container;
    store::LogoStore* store_pointer = nullptr;
    FakeView view { store_pointer };
    store::LogoStore logo_store { view };
};

TEST_P(ContainerImageStore, BackupReplaceOneReplaceThreeAndRestore)
{
    if (std::string const why = win32::testing::why_no_fuse(); !why.empty())
        GTEST_SKIP() << "FUSE cannot be used here: " << why;
    Logos const originals = { original(0), original(1), original(2) };

    logo_store.StartUpRefresh();
    // As the message loop does after each handler.
    win32::let_images_go();
    char const* const backups[] = { "logo.sys", "logow.sys", "logos.sys" };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TempDrives::read_file(drives.host_path('h', std::string("home/original/") + backups[i])), originals[i])
            << "backup of " << system_files[i];
    }
    EXPECT_FALSE(view.previews[1].Image().empty()) << "the shutting-down preview did not load";
    EXPECT_EQ(logos(), originals);
    EXPECT_EQ(checked(), "0") << "after the start-up refresh";

    logo_store.MarkLogo(Slot::Shutting);
    view.chosen_file = "H:\\bitmaps\\one.bmp";
    logo_store.Confirm();
    win32::let_images_go();
    EXPECT_EQ(logos(), (Logos { original(0), bitmap(10), original(2) }));
    EXPECT_EQ(checked(), "0") << "after replacing one logo";

    for (Slot slot : AllSlots)
        logo_store.MarkLogo(slot);
    view.chosen_file = "h:\\BITMAPS\\THREE.BMP";
    logo_store.Confirm();
    win32::let_images_go();
    EXPECT_EQ(logos(), (Logos { bitmap(30), bitmap(30), bitmap(30) }));
    EXPECT_EQ(checked(), "0") << "after replacing three logos";

    logo_store.RestoreBackups();
    win32::let_images_go();
    EXPECT_EQ(logos(), originals);
    EXPECT_EQ(checked(), "0") << "after the restore";

    logo_store.CloseDown();
    win32::let_images_go();
    EXPECT_EQ(logos(), originals);
    EXPECT_EQ(checked(), "0") << "after the close-down";
    DiskImage const back = win32::testing::converted(container, GetParam(), raw, drives.base() + "/back.img");
    EXPECT_FALSE(back.exists("temp")) << "the staging folder this run made is gone";
    for (auto const& [path, letters] : back.entries())
        EXPECT_EQ(path.find("~"), std::string::npos) << path;
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerImageStore,
    ::testing::Values(ContainerKind::Qcow2, ContainerKind::Qcow2OverBacking, ContainerKind::DynamicVhd, ContainerKind::Vhdx,
        ContainerKind::Vdi, ContainerKind::VmdkSparse, ContainerKind::VmdkSplit, ContainerKind::VmdkFlat, ContainerKind::Qed,
        ContainerKind::QcowV1, ContainerKind::Parallels, ContainerKind::Qcow2WithDataFile),
    [](::testing::TestParamInfo<ContainerKind> const& param) { return win32::testing::name_of(param.param); });

}
