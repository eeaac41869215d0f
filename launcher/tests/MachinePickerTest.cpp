// SPDX-License-Identifier: GPL-3.0-or-later
// The picker through the real window, at scale 1 and 2: each row shows its
// machine's start-up screen, the keyboard moves through the rows and Enter
// chooses one, a double-click chooses one, Esc none.
#include "launcher/MachinePicker.h"

#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/vcl/controls/Scale.h"
#include "platform/vcl/controls/testing/WindowEvents.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"

#include <FL/Fl.H>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace launcher {
namespace {

using win32::testing::DiskImage;
using win32::testing::ImageKind;

std::string as_text(std::vector<std::uint8_t> const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A screen of its own for each disk: bands whose width tells them apart.
std::vector<std::uint8_t> screen(int band)
{
    // At x = 100 in the top row, a band of 9 gives entry 11 and a band of 23 gives entry 4, so one
    // screen cannot pass for the other.
    return vcl::testing::build_bitmap(320, 400, [band](int x, int y) { return static_cast<std::uint8_t>((x / band + y / 7) % 216); });
}

// The parameter is the scale. SetUp takes two disks through the finder and row_of() into a shown
// form, as rows 0 and 1; the tests then act on the real window and read Chosen().
class MachinePicker : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        vcl::testing::open_display();
        // Set before the form is made; the first test checks that the window's width follows it.
        vcl::SetScale(GetParam());
        base = std::filesystem::temp_directory_path() / ("picker-" + std::to_string(::getpid()));
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        places = { base + "/home", base + "/home/.config", base + "/home/.local/share", base + "/system" };
        win32::TempDrives::make_folder(places.home + "/vms");
        // The first machine shows the screen inside its IO.SYS; the second
        // has a logo.sys, which Windows shows instead.
        DiskImage first(places.home + "/vms/a-first.img", ImageKind::Floppy, "FIRST");
        first.write_file("io.sys", as_text(logo::testing::made_up_io_sys(logo::testing::compress_screen(screen(9)))));
        // An empty WINDOWS folder is enough, beside IO.SYS, for the disk to count as a machine.
        first.make_folder("windows");
        DiskImage second(places.home + "/vms/b-second.img", ImageKind::Floppy, "SECOND");
        // The same screen as in the first disk's IO.SYS, so the bands of 23 in the second row can
        // only have come from logo.sys.
        second.write_file("io.sys", as_text(logo::testing::made_up_io_sys(logo::testing::compress_screen(screen(9)))));
        second.write_file("logo.sys", as_text(screen(23)));
        second.make_folder("windows");

        std::vector<MachineRow> rows;
        std::vector<std::string> disks;
        // Rows and paths are added in the same call, so an index means the same machine in both
        // lists. Any line from the finder or from row_of() fails the test, as both disks are
        // sound.
        find_machines(places, [](std::string const& line) { ADD_FAILURE() << line; }, [&](Machine const& machine) {
            rows.push_back(row_of(machine, [](std::string const& line) { ADD_FAILURE() << line; }));
            disks.push_back(machine.disk.path);
        });
        // The tests count on row 1 being b-second. A failed ASSERT here keeps the test body from
        // running, with `form` still null; TearDown copes with that.
        ASSERT_EQ(disks, (std::vector<std::string> { places.home + "/vms/a-first.img", places.home + "/vms/b-second.img" }));
        form = std::make_unique<TFormMachines>();
        form->SetMachines(std::move(rows), std::move(disks));
        form->Show();
        vcl::testing::settle();
    }
    void TearDown() override
    {
        // The window goes first, and settle() lets its closing be dealt with before the next test
        // opens another.
        form.reset();
        vcl::testing::settle();
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    // Whether the screen shows the bitmap in the picture box of a row.
    void expect_picture(int row, std::vector<std::uint8_t> const& bitmap)
    {
        // PictureBox() answers in layout units, and the captured window is in pixels, so every
        // measure is multiplied by the scale: a box 80 wide covers 160 pixels at scale 2.
        int const scale = form->Scale();
        MachineList::Box const box = form->ListMachines.PictureBox(row);
        vcl::TPicture expected;
        expected.LoadBitmapFromMemory(bitmap);
        auto const pixels = expected.Stretched(box.w * scale, box.h * scale);
        auto const shot = vcl::testing::capture(*form);
        // Differing pixels are counted, so a wrong picture gives one failure and not thousands.
        int wrong = 0;
        for (int y = 0; y < box.h * scale; ++y) {
            for (int x = 0; x < box.w * scale; ++x) {
                // Three bytes a pixel, in rows as wide as the window. With a window 400 wide,
                // scale 2 and a box at (10, 5), the pixel x = 3, y = 1 of the picture is at column
                // 23 of row 11: (11 * 400 + 23) * 3 = 13269.
                auto const at = (static_cast<std::size_t>(box.y * scale + y) * static_cast<std::size_t>(form->w())
                                    + static_cast<std::size_t>(box.x * scale + x)) * 3;
                // The same pixel in the expected picture, whose rows are only as wide as the
                // scaled box.
                auto const want = (static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w * scale) + static_cast<std::size_t>(x)) * 3;
                if (shot[at] != pixels[want] || shot[at + 1] != pixels[want + 1] || shot[at + 2] != pixels[want + 2])
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "row " << row;
    }

    std::string base;
    Places places;
    std::unique_ptr<TFormMachines> form;
};

TEST_P(MachinePicker, EachRowShowsItsMachinesStartUpScreen)
{
    EXPECT_EQ(form->w(), form->LayoutWidth() * GetParam());
    expect_picture(0, screen(9));
    expect_picture(1, screen(23));
}

TEST_P(MachinePicker, DownAndEnterChooseTheSecondMachine)
{
    // The list has the focus without a click, so the keys below reach it. One Down leads to the
    // second row, so the first is the current one at the start.
    ASSERT_EQ(Fl::focus(), &form->ListMachines);
    vcl::testing::real_key(*form, XK_Down);
    vcl::testing::real_key(*form, XK_Return);
    vcl::testing::settle();
    EXPECT_FALSE(form->shown());
    EXPECT_EQ(form->Chosen(), places.home + "/vms/b-second.img");
}

TEST_P(MachinePicker, ADoubleClickOnARowChoosesIt)
{
    MachineList::Box const box = form->ListMachines.PictureBox(1);
    int const scale = form->Scale();
    // 30 layout units to the right of the picture and halfway down it: the row takes the click
    // beside its picture too. The last argument makes it a double-click.
    vcl::testing::real_click_at_pixel(*form, (box.x + box.w + 30) * scale, (box.y + box.h / 2) * scale, true);
    vcl::testing::settle();
    EXPECT_EQ(form->Chosen(), places.home + "/vms/b-second.img");
}

TEST_P(MachinePicker, EscChoosesNone)
{
    vcl::testing::real_key(*form, XK_Escape);
    vcl::testing::settle();
    EXPECT_FALSE(form->shown());
    // Closing without a choice leaves Chosen() empty, not set to the current row.
    EXPECT_FALSE(form->Chosen());
}

// Each of the four tests runs once at each scale.
INSTANTIATE_TEST_SUITE_P(Scales, MachinePicker, ::testing::Values(1, 2));

}
}
