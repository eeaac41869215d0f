// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures stretched and squeezed into an image's box.
#include "platform/vcl/controls/Image.h"

#include <gtest/gtest.h>

namespace {

// A picture whose every pixel tells where it is: red and the low half of
// blue give x, green and the high half of blue give y.
vcl::PixelImage numbered(int width, int height)
{
    vcl::PixelImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.rgba.push_back(static_cast<std::uint8_t>(x & 0xFF));
            image.rgba.push_back(static_cast<std::uint8_t>(y & 0xFF));
            image.rgba.push_back(static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4)));
            image.rgba.push_back(0xFF);
        }
    }
    return image;
}

struct Place {
    int x;
    int y;
};

Place source_of(std::vector<unsigned char> const& rgb, int width, int x, int y)
{
    std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return { rgb[at] | ((rgb[at + 2] & 0x0F) << 8), rgb[at + 1] | ((rgb[at + 2] >> 4) << 8) };
}

TEST(Stretch, ColumnsAreDroppedOrRepeatedWhole)
{
    struct Case {
        int source_width;
        int target_width;
        std::vector<int> columns;
    };
    Case const cases[] = {
        { 4, 2, { 0, 2 } },
        { 2, 4, { 0, 0, 1, 1 } },
        { 3, 2, { 0, 1 } },
        { 3, 7, { 0, 0, 0, 1, 1, 2, 2 } },
        { 5, 5, { 0, 1, 2, 3, 4 } },
    };
    for (Case const& c : cases) {
        auto const rgb = vcl::stretch_to_rgb(numbered(c.source_width, 1), c.target_width, 1);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(c.target_width) * 3);
        std::vector<int> columns;
        for (int x = 0; x < c.target_width; ++x)
            columns.push_back(source_of(rgb, c.target_width, x, 0).x);
        EXPECT_EQ(columns, c.columns) << c.source_width << " columns into " << c.target_width;
    }
}

TEST(Stretch, LogoIsSqueezedWholeIntoThePreviewBoxes)
{
    // A logo of 320 x 400 in the start-up box (153 x 161) and in the other
    // two (161 x 161): the whole picture is there, from its first row and
    // column to (nearly) its last, with no more dropped between two target
    // pixels than the squeeze needs.
    auto const logo = numbered(320, 400);
    for (auto const& [width, height] : { std::pair { 153, 161 }, std::pair { 161, 161 } }) {
        auto const rgb = vcl::stretch_to_rgb(logo, width, height);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width * height * 3));
        int const column_step = (320 + width - 1) / width;
        int const row_step = (400 + height - 1) / height;
        for (int x = 1; x < width; ++x) {
            int const step = source_of(rgb, width, x, 0).x - source_of(rgb, width, x - 1, 0).x;
            EXPECT_TRUE(step >= 1 && step <= column_step) << width << " wide, x " << x << " step " << step;
        }
        for (int y = 1; y < height; ++y) {
            int const step = source_of(rgb, width, 0, y).y - source_of(rgb, width, 0, y - 1).y;
            EXPECT_TRUE(step >= 1 && step <= row_step) << height << " high, y " << y << " step " << step;
        }
        Place const first = source_of(rgb, width, 0, 0);
        Place const last = source_of(rgb, width, width - 1, height - 1);
        EXPECT_EQ(first.x, 0);
        EXPECT_EQ(first.y, 0);
        EXPECT_GT(last.x, 319 - column_step) << width << " x " << height;
        EXPECT_GT(last.y, 399 - row_step) << width << " x " << height;
    }
}

TEST(Stretch, EmptyPictureOrBoxGivesNothing)
{
    EXPECT_TRUE(vcl::stretch_to_rgb(vcl::PixelImage {}, 10, 10).empty());
    EXPECT_TRUE(vcl::stretch_to_rgb(numbered(3, 3), 0, 10).empty());
}

}
