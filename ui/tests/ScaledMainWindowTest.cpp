// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at scale 2, as a high-density screen shows it, driven by
// the X server's own events (XTEST) at the window's pixels: every control
// shows where its layout puts it, doubled pixel for pixel; the previews are
// drawn from the full bitmaps; a double-click at a preview's place on the
// screen marks it, and the drive box drops its list at its place.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/Scale.h"
#include "platform/vcl/controls/testing/WindowEvents.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"
#include "ui/Unit1.h"
#include "ui/UnitAbout.h"
#include "ui/UnitHelp.h"

#include <FL/Fl.H>
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vcl::testing::capture;
using vcl::testing::pixel_box;
using vcl::testing::PixelBox;
using vcl::testing::real_click_at_pixel;
using win32::TempDrives;

// A logo of fine stripes and checks: squeezed into a preview box it looks
// different at every size, so a preview drawn at one size and doubled is
// told apart from one drawn at twice the size.
std::string fine_bitmap(int shade)
{
    auto const bytes = vcl::testing::build_bitmap(320, 400, [shade](int x, int y) {
        return static_cast<std::uint8_t>(((x % 3) * 70 + (y % 5) * 9 + shade) % 216);
    });
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

struct Drives : TempDrives {
    Drives()
        : TempDrives({ 'c', 'd' })
    {
        write_file(host_path('c', "logo.sys"), fine_bitmap(1));
        write_file(host_path('c', "windows/logow.sys"), fine_bitmap(2));
        write_file(host_path('c', "windows/logos.sys"), fine_bitmap(3));
        write_file(host_path('c', "quorvane/logo.dat"), "");
        write_file(host_path('d', "other.bmp"), fine_bitmap(4));
    }
};

struct Rgb {
    unsigned char red, green, blue;
    bool operator==(Rgb const&) const = default;
};

Rgb pixel(std::vector<unsigned char> const& rgb, int width, int x, int y)
{
    auto const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return { rgb[at], rgb[at + 1], rgb[at + 2] };
}

bool inside(PixelBox const& box, int x, int y)
{
    return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

class ScaledMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        vcl::testing::open_display();
        ASSERT_TRUE(SetCurrentDirectoryA("c:\\quorvane")) << "error=" << GetLastError();
    }
    void TearDown() override { stop(); }

    void start(int scale)
    {
        vcl::SetScale(scale);
        application = std::make_unique<vcl::TApplication>();
        application->CreateForm(ui::FormMain);
        application->CreateForm(ui::FormAbout);
        application->CreateForm(ui::FormHelp);
        main = ui::FormMain;
        application->ShowMainForm();
        vcl::testing::settle();
    }
    void stop()
    {
        application.reset();
        main = nullptr;
        vcl::testing::settle();
    }
    // A point at the middle of a control on the screen.
    void real_click(Fl_Widget& control, bool twice = false)
    {
        PixelBox const box = pixel_box(control);
        real_click_at_pixel(*main, box.x + box.w / 2, box.y + box.h / 2, twice);
    }
    std::vector<vcl::TImage*> previews() const
    {
        return { &main->ImageStartUp, &main->ImageShutting, &main->ImageOff };
    }

    Drives drives;
    std::unique_ptr<vcl::TApplication> application;
    ui::TFormMain* main = nullptr;
};

TEST_F(ScaledMainWindow, TheWindowIsTwiceTheSizeOfItsLayout)
{
    start(2);
    EXPECT_EQ(main->Scale(), 2);
    EXPECT_EQ(main->ClientWidth(), 528);
    EXPECT_EQ(main->ClientHeight(), 384);
    EXPECT_EQ(main->w(), 2 * 528);
    EXPECT_EQ(main->h(), 2 * (384 + vcl::TMainMenu::BarHeight));
    // The controls keep the places of the layout.
    EXPECT_EQ(main->ImageOff.x(), 360);
    EXPECT_EQ(main->ImageOff.y() - main->ClientTop(), 192);
    EXPECT_EQ(main->ImageOff.w(), 161);
}

// At scale 2 every pixel outside the previews is the pixel of the window at
// scale 1 at half its place, in both modes and after controls have been
// drawn again on their own: each control is where its layout puts it, and
// its edges and letters are doubled, not redrawn.
TEST_F(ScaledMainWindow, EveryControlShowsAtTwiceItsPlaceDoubledPixelForPixel)
{
    std::vector<std::vector<unsigned char>> small;
    int small_width = 0;
    for (int scale : { 1, 2 }) {
        start(scale);
        std::vector<std::vector<unsigned char>> shots;
        shots.push_back(capture(*main));
        vcl::testing::double_click(main->ImageShutting);
        shots.push_back(capture(*main));
        // Controls drawn again on their own: the focus moves on to the drive
        // box, which shows its drive highlighted.
        vcl::testing::press_key(*main, FL_Tab);
        vcl::testing::press_key(*main, FL_Tab);
        EXPECT_EQ(Fl::focus(), &main->DriveComboBox1);
        shots.push_back(capture(*main));
        if (scale == 1) {
            small = shots;
            small_width = main->w();
            stop();
            continue;
        }
        ASSERT_EQ(main->w(), 2 * small_width);
        for (std::size_t shot = 0; shot < shots.size(); ++shot) {
            int differing = 0;
            for (int y = 0; y < main->h(); ++y) {
                for (int x = 0; x < main->w(); ++x) {
                    bool in_preview = false;
                    for (vcl::TImage* image : previews())
                        in_preview = in_preview || inside(pixel_box(*image), x, y);
                    if (in_preview)
                        continue;
                    if (!(pixel(shots[shot], main->w(), x, y) == pixel(small[shot], small_width, x / 2, y / 2)))
                        ++differing;
                }
            }
            char const* const names[] = { "idle", "choosing", "the drive box focused" };
            EXPECT_EQ(differing, 0) << names[shot];
        }
    }
}

// Each preview shows its picture squeezed into the box's size on the
// screen, from the full bitmap: not the doubled pixels of the small
// preview. A marked one has its frame, doubled too.
TEST_F(ScaledMainWindow, PreviewsAreDrawnFromTheFullBitmapsAtTheirSizeOnTheScreen)
{
    start(2);
    auto const shot = capture(*main);
    for (vcl::TImage* image : previews()) {
        PixelBox const box = pixel_box(*image);
        auto const expected = image->Picture.Stretched(box.w, box.h);
        auto const doubled_small = image->Picture.Stretched(image->w(), image->h());
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(box.w * box.h * 3));
        int wrong = 0;
        int like_doubled = 0;
        for (int y = 0; y < box.h; ++y) {
            for (int x = 0; x < box.w; ++x) {
                Rgb const shown = pixel(shot, main->w(), box.x + x, box.y + y);
                if (!(shown == pixel(expected, box.w, x, y)))
                    ++wrong;
                if (shown == pixel(doubled_small, image->w(), x / 2, y / 2))
                    ++like_doubled;
            }
        }
        EXPECT_EQ(wrong, 0) << image->x();
        EXPECT_LT(like_doubled, box.w * box.h * 9 / 10) << "the preview looks doubled from the small one";
    }
}

TEST_F(ScaledMainWindow, ADoubleClickAtAPreviewsPlaceOnTheScreenMarksIt)
{
    start(2);
    auto marked = [this] {
        return std::string(main->Store().State().ChangeStartUp ? "S" : "")
            + (main->Store().State().ChangeShutting ? "W" : "") + (main->Store().State().ChangeOff ? "O" : "");
    };
    // At the preview's place in the layout, which on the screen is the
    // heading above the previews, nothing is marked.
    real_click_at_pixel(*main, main->ImageOff.x() + main->ImageOff.w() / 2,
        main->ImageOff.y() + main->ImageOff.h() / 2, true);
    EXPECT_EQ(marked(), "");
    EXPECT_FALSE(main->BitBtnOK.visible());

    real_click(main->ImageOff, true);
    EXPECT_EQ(marked(), "O");
    EXPECT_TRUE(main->BitBtnOK.visible());
    EXPECT_TRUE(main->ImageOff.Marked());
    EXPECT_EQ(Fl::focus(), &main->ImageOff);
    // The frame in the highlight colour, two pixels of the screen to each of
    // the layout's, and the white line inside it.
    PixelBox const box = pixel_box(main->ImageOff);
    auto const shot = capture(*main);
    int const middle = box.y + box.h / 2;
    for (int x = 0; x < 2 * vcl::TImage::MarkWidth; ++x)
        EXPECT_EQ(pixel(shot, main->w(), box.x + x, middle), (Rgb { 0x00, 0x00, 0x80 })) << x;
    EXPECT_EQ(pixel(shot, main->w(), box.x + 2 * vcl::TImage::MarkWidth, middle), (Rgb { 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(pixel(shot, main->w(), box.x + 2 * vcl::TImage::MarkWidth + 1, middle), (Rgb { 0xFF, 0xFF, 0xFF }));

    // Cancel at its place on the screen closes the panel; the frame goes.
    real_click(main->BitBtnCancel);
    EXPECT_EQ(marked(), "");
    EXPECT_FALSE(main->BitBtnOK.visible());
    EXPECT_FALSE(main->ImageOff.Marked());
    auto const after = capture(*main);
    auto const picture = main->ImageOff.Picture.Stretched(box.w, box.h);
    EXPECT_EQ(pixel(after, main->w(), box.x, middle), pixel(picture, box.w, 0, box.h / 2));
}

// Tab from the restore button goes to the previews, Space marks the one that
// has the focus; the screen shows its dotted focus rectangle and its frame.
TEST_F(ScaledMainWindow, TabAndSpaceFromTheKeyboardMarkAPreview)
{
    start(2);
    ASSERT_EQ(Fl::focus(), &main->ButtonRestore);
    vcl::testing::real_key(*main, XK_Tab);
    EXPECT_EQ(Fl::focus(), &main->ImageStartUp);
    vcl::testing::real_key(*main, XK_Tab);
    EXPECT_EQ(Fl::focus(), &main->ImageShutting);
    vcl::testing::real_key(*main, XK_space);
    EXPECT_TRUE(main->Store().State().ChangeShutting);
    EXPECT_FALSE(main->Store().State().ChangeStartUp);
    EXPECT_TRUE(main->BitBtnOK.visible());
    EXPECT_TRUE(main->ImageShutting.Marked());

    PixelBox const box = pixel_box(main->ImageShutting);
    auto const shot = capture(*main);
    int const middle = box.y + box.h / 2;
    EXPECT_EQ(pixel(shot, main->w(), box.x, middle), (Rgb { 0x00, 0x00, 0x80 })) << "no frame";
    // The focus rectangle inside the frame: dots two pixels square, black
    // and white in turn, along the top.
    int const inset = 2 * (vcl::TImage::MarkWidth + 2);
    std::vector<Rgb> dots;
    for (int i = 0; i < 4; ++i)
        dots.push_back(pixel(shot, main->w(), box.x + inset + 2 * i, box.y + inset));
    EXPECT_EQ(dots, (std::vector<Rgb> { { 0, 0, 0 }, { 0xFF, 0xFF, 0xFF }, { 0, 0, 0 }, { 0xFF, 0xFF, 0xFF } }));
    EXPECT_EQ(pixel(shot, main->w(), box.x + inset + 1, box.y + inset + 1),
        pixel(shot, main->w(), box.x + inset, box.y + inset))
        << "a dot is two pixels square";
}

TEST_F(ScaledMainWindow, TheDriveBoxDropsItsListAtItsPlaceOnTheScreen)
{
    start(2);
    real_click(main->ImageStartUp, true);
    ASSERT_TRUE(main->DriveComboBox1.visible());
    real_click(main->DriveComboBox1);
    Fl_Window* list = nullptr;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        if (window != main && window->shown() && window->visible())
            list = window;
    ASSERT_NE(list, nullptr) << "no list dropped down";
    PixelBox const box = pixel_box(main->DriveComboBox1);
    EXPECT_EQ(list->x(), main->x() + box.x);
    EXPECT_EQ(list->y(), main->y() + box.y + box.h);
    EXPECT_EQ(list->w(), box.w);
    // The second line, d:, at its place on the screen.
    real_click_at_pixel(*list, list->w() / 2, 2 + 16 * 2 + 16);
    EXPECT_EQ(main->DriveComboBox1.Drive(), 'd');
    EXPECT_EQ(main->FileListBox1.Items(), std::vector<std::string> { "other.bmp" });
}

}
