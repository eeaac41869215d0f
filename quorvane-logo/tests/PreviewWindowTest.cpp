// SPDX-License-Identifier: GPL-3.0-or-later
// The preview window on a display: what it draws at each step of the cycle,
// the black around its 4:3 screen, and its keys.
#include "quorvane-logo/LogoWriter.h"
#include "quorvane-logo/PreviewWindow.h"

#include "platform/vcl/controls/testing/WindowEvents.h"

// Before the X headers, whose None macro would break it.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <memory>

namespace {

using namespace companion;
using namespace logo;

// Ten by ten blocks of 32 x 40 stored pixels, in entries 156 to 255, so that
// the last two rows of blocks are the entries that cycle; every entry a
// colour of its own.
Logo block_logo()
{
    Logo logo;
    // The middle component wraps round in its byte: entry 156 becomes (156, 212, 99), as 468 - 256
    // is 212. The first component is the entry's own number, so no two entries share a colour and
    // a block drawn with the wrong entry shows up.
    for (int i = 0; i < palette_entries; ++i)
        logo.palette[static_cast<std::size_t>(i)]
            = { static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i) };
    // The whole-number division comes before the times ten, so the entry changes only at a block's
    // edge. Pixel (100, 330) lies in column 3 of row 8 and gets 156 + 80 + 3 = 239.
    for (int y = 0; y < logo_height; ++y)
        for (int x = 0; x < logo_width; ++x)
            logo.pixels[static_cast<std::size_t>(y) * logo_width + static_cast<std::size_t>(x)]
                = static_cast<std::uint8_t>(156 + y / 40 * 10 + x / 32);
    // Row 8 begins at 156 + 80 = 236, so rows 8 and 9 take entries 236 to 255. The first test
    // passes the same 236 to cycle_palette, and the two must change together.
    logo.cycle_start = 236;
    return logo;
}

// What the window draws, read back as RGB.
struct Drawn {
    int width = 0;
    std::unique_ptr<unsigned char[]> rgb;

    // Rows follow each other without padding, three bytes to a pixel. Nothing is checked here: the
    // point must lie inside the window, and the caller has to know that rgb is not null.
    Rgb at(int x, int y) const
    {
        std::size_t const i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return { rgb[i], rgb[i + 1], rgb[i + 2] };
    }
};

// Draws into an offscreen of the window's size, so that what is read back does not depend on other
// windows lying over this one. The window must have been shown, as make_current needs its X
// window.
Drawn draw(PreviewWindow& window)
{
    window.make_current();
    Fl_Offscreen const offscreen = fl_create_offscreen(window.w(), window.h());
    fl_begin_offscreen(offscreen);
    window.draw();
    // This has to come before fl_end_offscreen, while the offscreen is still what FLTK reads from.
    // fl_read_image allocates the array with new[] and leaves it to the caller, hence the array
    // form of unique_ptr.
    Drawn drawn { window.w(), std::unique_ptr<unsigned char[]>(fl_read_image(nullptr, 0, 0, window.w(), window.h())) };
    fl_end_offscreen();
    fl_delete_offscreen(offscreen);
    return drawn;
}

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override { vcl::testing::open_display(); }
};

TEST_F(PreviewWindowTest, DrawsEachStepsFrameOnA43ScreenWithBlackAround)
{
    Logo const logo = block_logo();
    auto cycling = CyclingLogo::from_file(encode_logo(logo));
    ASSERT_TRUE(cycling.has_value());
    PreviewWindow window(std::move(*cycling), "preview");
    window.set_paused(true);
    window.show();
    struct Size {
        int width, height;
    };
    // One size of each kind: 800 x 600 is 4:3 and leaves no bands, 1000 x 500 leaves them left and
    // right of a screen about 667 wide, and 500 x 700 above and below one 375 high.
    for (Size size : { Size { 800, 600 }, Size { 1000, 500 }, Size { 500, 700 } }) {
        window.size(size.width, size.height);
        vcl::testing::settle();
        PreviewWindow::Box const box = window.screen_box();
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        EXPECT_NEAR(static_cast<double>(box.w) / box.h, 4.0 / 3.0, 0.01);
        EXPECT_TRUE(box.w == size.width || box.h == size.height) << "the screen fills the window one way";

        std::uint64_t const start = window.steps();
        // These are totals counted from start, not further steps to take. The count carries on
        // from one window size to the next, which is why start is read anew for each.
        for (std::uint64_t steps : { 0u, 1u, 7u, 20u }) {
            while (window.steps() < start + steps)
                window.step();
            Drawn const drawn = draw(window);
            ASSERT_NE(drawn.rgb, nullptr);
            Palette const palette = cycle_palette(logo.palette, 236, window.steps());
            int wrong = 0;
            for (int by = 0; by < 10; ++by) {
                for (int bx = 0; bx < 10; ++bx) {
                    // The middle of the block, scaled from logo pixels to the screen box, keeps
                    // clear of edges that scaling may shift. In a box 800 wide at 0, column 3
                    // gives (96 + 16) * 800 / 320 = 280.
                    int const x = box.x + (bx * 32 + 16) * box.w / logo_width;
                    int const y = box.y + (by * 40 + 20) * box.h / logo_height;
                    Rgb const want = palette[static_cast<std::size_t>(156 + by * 10 + bx)];
                    // Every mismatch is counted, but only the first three are reported one by one.
                    if (drawn.at(x, y) != want && ++wrong <= 3)
                        ADD_FAILURE() << "block " << bx << "," << by << " after " << window.steps() << " steps";
                }
            }
            EXPECT_EQ(wrong, 0);
            // Around the screen, where the window is wider or taller than 4:3.
            if (box.x > 0) {
                EXPECT_EQ(drawn.at(box.x / 2, size.height / 2), (Rgb { 0, 0, 0 }));
            }
            if (box.y > 0) {
                EXPECT_EQ(drawn.at(size.width / 2, box.y / 2), (Rgb { 0, 0, 0 }));
            }
        }
    }
}

TEST_F(PreviewWindowTest, SpacePausesAndResumesAndEscapeCloses)
{
    auto cycling = CyclingLogo::from_file(encode_logo(block_logo()));
    ASSERT_TRUE(cycling.has_value());
    PreviewWindow window(std::move(*cycling), "preview");
    window.show();
    vcl::testing::settle();
    EXPECT_FALSE(window.paused());
    vcl::testing::press_key(window, ' ');
    EXPECT_TRUE(window.paused());
    vcl::testing::press_key(window, ' ');
    EXPECT_FALSE(window.paused());
    // Makes sure that it is Escape, and not one of the spaces before it, that closes the window.
    EXPECT_TRUE(window.shown());
    vcl::testing::press_key(window, FL_Escape);
    EXPECT_FALSE(window.shown());
}

}
