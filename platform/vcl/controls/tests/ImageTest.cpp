// SPDX-License-Identifier: GPL-3.0-or-later
// The image control: its picture drawn squeezed into the box, and its
// double-click.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Image.h"
#include "platform/vcl/controls/testing/WindowEvents.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/testing/TempDrives.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <string>

namespace {

// Puts an image control in a real form, feeds it made-up mouse events and a generated bitmap, and
// checks what it reports and paints. The push helper fills FLTK's global event state and sends a
// press and release to the form, which must route them to the control; the handler then counts in
// double_clicks. The drawing test loads its picture from a temporary drive, paints the control
// into an offscreen buffer and samples pixels there. The fixture opens the display before each
// test, ahead of any form.
struct ImageForm : vcl::TForm {
    vcl::TImage Image1 { 16, 24, 153, 161 };
    int double_clicks = 0;
    ImageForm()
        : TForm(200, 200, "Image")
    {
        end();
        Image1.OnDblClick = [this] { ++double_clicks; };
    }
};

class Image : public ::testing::Test {
protected:
    void SetUp() override { vcl::testing::open_display(); }
    vcl::TApplication application;
};

// The clicks argument is FLTK's own count for a press: 0 for a single click, 1 for the second of a
// run. Callers therefore pass the zero-based index of the click.
void push(Fl_Window& window, Fl_Widget& control, int button, int clicks)
{
    Fl::e_x = control.x() + 5;
    Fl::e_y = control.y() + 5;
    Fl::e_x_root = window.x_root() + Fl::e_x;
    Fl::e_y_root = window.y_root() + Fl::e_y;
    Fl::e_keysym = FL_Button + button;
    Fl::e_clicks = clicks;
    Fl::e_state = 0;
    Fl::handle(FL_PUSH, &window);
    // The release also clears FLTK's pushed widget, so the next press is routed afresh.
    Fl::handle(FL_RELEASE, &window);
}

TEST_F(Image, EverySecondClickOfARunIsOneDoubleClick)
{
    struct Case {
        int button;
        int clicks; // in one run, as FLTK counts them
        int double_clicks;
    };
    Case const cases[] = {
        { FL_LEFT_MOUSE, 1, 0 },
        { FL_LEFT_MOUSE, 2, 1 },
        { FL_LEFT_MOUSE, 3, 1 },
        { FL_LEFT_MOUSE, 4, 2 },
        { FL_RIGHT_MOUSE, 2, 0 },
        { FL_MIDDLE_MOUSE, 2, 0 },
    };
    for (Case const& c : cases) {
        // A new form for each case starts double_clicks at zero.
        ImageForm form;
        form.Show();
        // Four clicks are sent as 0, 1, 2 and 3; the second and the fourth each complete a pair,
        // hence 2.
        for (int click = 0; click < c.clicks; ++click)
            push(form, form.Image1, c.button, click);
        EXPECT_EQ(form.double_clicks, c.double_clicks) << c.clicks << " clicks of button " << c.button;
    }
}

TEST_F(Image, PictureIsDrawnSqueezedIntoTheBoxAndAgainWhenItChanges)
{
    // A logo of 320 x 400: red left half, blue right half, with a green
    // band over its top quarter.
    win32::TempDrives drives;
    auto const bytes = vcl::testing::build_bitmap(320, 400, [](int x, int y) -> std::uint8_t {
        if (y < 100)
            return 0 * 36 + 5 * 6 + 0; // green, in the colour cube of the standard palette
        return x < 160 ? 5 * 36 : 5;   // red : blue
    });
    win32::TempDrives::write_file(drives.host_path('c', "logo.bmp"),
        std::string(reinterpret_cast<char const*>(bytes.data()), bytes.size()));

    ImageForm form;
    form.Show();
    // The first drawing has to be over before the load, or the damage checked below could be left
    // from showing the form.
    vcl::testing::settle();
    form.Image1.Picture.LoadFromFile("c:\\logo.bmp");
    EXPECT_NE(form.Image1.damage(), 0) << "a new picture is not drawn";

    // The offscreen buffer is created against FLTK's current window, so the form must be current
    // first.
    form.make_current();
    Fl_Offscreen const offscreen = fl_create_offscreen(form.w(), form.h());
    fl_begin_offscreen(offscreen);
    form.Image1.draw();
    // Read while the buffer is still the drawing target. With no buffer passed in, FLTK allocates
    // one of three bytes per pixel, which is deleted below.
    unsigned char* pixels = fl_read_image(nullptr, 0, 0, form.w(), form.h());
    fl_end_offscreen();
    fl_delete_offscreen(offscreen);
    ASSERT_NE(pixels, nullptr);

    struct Probe {
        int x; // in the box
        int y;
        unsigned char red, green, blue;
    };
    // 100 of 400 rows is 40.25 of 161; 160 of 320 columns is 76.5 of 153.
    Probe const probes[] = {
        { 0, 0, 0, 255, 0 }, { 152, 39, 0, 255, 0 }, { 0, 41, 255, 0, 0 }, { 75, 160, 255, 0, 0 },
        { 77, 41, 0, 0, 255 }, { 152, 160, 0, 0, 255 },
    };
    for (Probe const& probe : probes) {
        // The buffer has the form's layout, so the control's position is added: probe 0,0 lies at
        // (24 * 200 + 16) * 3 = 14448.
        std::size_t const at = (static_cast<std::size_t>(form.Image1.y() + probe.y) * static_cast<std::size_t>(form.w())
                                   + static_cast<std::size_t>(form.Image1.x() + probe.x)) * 3;
        EXPECT_EQ(pixels[at], probe.red) << "at " << probe.x << "," << probe.y;
        EXPECT_EQ(pixels[at + 1], probe.green) << "at " << probe.x << "," << probe.y;
        EXPECT_EQ(pixels[at + 2], probe.blue) << "at " << probe.x << "," << probe.y;
    }
    delete[] pixels;
}

}
