// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - two drives for one home: a user with two virtual machines
// links c: to the first one's drive, later to the second one's. Each drive
// is a host folder or a disk image, its files read and written from outside
// the program.
#pragma once

#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "store/tests/FakeView.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store::tests {

inline std::string bitmap(int variant)
{
    auto const bytes = vcl::testing::build_bitmap(
        8, 10, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 5 + y * 11 + variant * 37) % 256); });
    return std::string(bytes.begin(), bytes.end());
}

inline char const* const system_files[] = { "logo.sys", "windows/logow.sys", "windows/logos.sys" };
inline constexpr Slot AllSlots[] = { Slot::StartUp, Slot::Shutting, Slot::Off };

using Logos = std::array<std::optional<std::string>, 3>;

class Drive {
public:
    virtual ~Drive() = default;
    // What the drive map links c: to.
    virtual std::string target() const = 0;
    virtual void put(std::string const& inside, std::string const& bytes) = 0;
    virtual std::optional<std::string> get(std::string const& inside) const = 0;

    // The logos as the drive holds them, nothing for a missing one.
    Logos logos() const { return { get(system_files[0]), get(system_files[1]), get(system_files[2]) }; }
    void put_logos(Logos const& logos)
    {
        for (std::size_t i = 0; i < logos.size(); ++i)
            if (logos[i])
                put(system_files[i], *logos[i]);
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
        win32::TempDrives::write_file(m_root + "/" + inside, bytes);
    }
    std::optional<std::string> get(std::string const& inside) const override
    {
        if (!win32::TempDrives::exists(m_root + "/" + inside))
            return std::nullopt;
        return win32::TempDrives::read_file(m_root + "/" + inside);
    }

private:
    std::string m_root;
};

class ImageDrive : public Drive {
public:
    ImageDrive(std::string const& path, win32::testing::ImageKind kind)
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
    win32::testing::DiskImage m_image;
};

// The two drives, as folders or as images of one kind, and the one home
// folder, h:\home, with its empty "logo.dat" and the bitmap to choose,
// "h:\bitmaps\new.bmp".
class TwoDrives {
public:
    explicit TwoDrives(std::optional<win32::testing::ImageKind> image)
    {
        if (image) {
            // Both images have the same label, as two machines set up alike
            // do: their serial numbers tell them apart.
            first = std::make_unique<ImageDrive>(drives.base() + "/first.img", *image);
            second = std::make_unique<ImageDrive>(drives.base() + "/second.img", *image);
        } else {
            first = std::make_unique<FolderDrive>(drives.root('a'));
            second = std::make_unique<FolderDrive>(drives.root('b'));
        }
        win32::TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
        win32::TempDrives::write_file(drives.host_path('h', "bitmaps/new.bmp"), bitmap(42));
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

    // The names in the home folder.
    std::vector<std::string> home() const { return win32::TempDrives::list_folder(drives.host_path('h', "home")); }

    win32::TempDrives drives { 'h', 'a', 'b' };
    std::unique_ptr<Drive> first;
    std::unique_ptr<Drive> second;
    std::unique_ptr<FreshRun> run;
};

}
