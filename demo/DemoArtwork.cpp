// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/DemoArtwork.h"

#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace demo {

namespace {

using vcl::testing::Colour;

// Draws the demo's pictures as 8-bit indexed bitmaps, entirely by calculation. Each scene function
// builds a palette with ramp_palette, fills a Canvas with ramp indices, paints shapes and
// lettering over them and has the canvas encode itself as bitmap bytes. Painting order is depth
// order, since a later call simply overwrites the indices of an earlier one. Palette and canvas
// meet only through index numbers: 0 to 239 pick the ramp and Extra upwards pick the scene's own
// colours, so both must change together.
constexpr int Width = 320;
constexpr int Height = 400;

// A 5 by 7 capital font, one byte a row, the high five bits used.
struct Glyph {
    char letter;
    std::array<std::uint8_t, 7> rows;
};

// Space, J, X, Z and the digits have no entry, nor have small letters; text() leaves a blank cell
// for such a character, so a new caption may need new glyphs here.
constexpr Glyph Font[] = {
    { 'A', { 0x70, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88 } },
    { 'B', { 0xF0, 0x88, 0x88, 0xF0, 0x88, 0x88, 0xF0 } },
    { 'C', { 0x70, 0x88, 0x80, 0x80, 0x80, 0x88, 0x70 } },
    { 'D', { 0xE0, 0x90, 0x88, 0x88, 0x88, 0x90, 0xE0 } },
    { 'E', { 0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8 } },
    { 'F', { 0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0x80 } },
    { 'G', { 0x70, 0x88, 0x80, 0xB8, 0x88, 0x88, 0x78 } },
    { 'H', { 0x88, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88 } },
    { 'I', { 0x70, 0x20, 0x20, 0x20, 0x20, 0x20, 0x70 } },
    { 'K', { 0x88, 0x90, 0xA0, 0xC0, 0xA0, 0x90, 0x88 } },
    { 'L', { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xF8 } },
    { 'M', { 0x88, 0xD8, 0xA8, 0xA8, 0x88, 0x88, 0x88 } },
    { 'N', { 0x88, 0xC8, 0xA8, 0x98, 0x88, 0x88, 0x88 } },
    { 'O', { 0x70, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70 } },
    { 'P', { 0xF0, 0x88, 0x88, 0xF0, 0x80, 0x80, 0x80 } },
    { 'Q', { 0x70, 0x88, 0x88, 0x88, 0xA8, 0x90, 0x68 } },
    { 'R', { 0xF0, 0x88, 0x88, 0xF0, 0xA0, 0x90, 0x88 } },
    { 'S', { 0x78, 0x80, 0x80, 0x70, 0x08, 0x08, 0xF0 } },
    { 'T', { 0xF8, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20 } },
    { 'U', { 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x70 } },
    { 'V', { 0x88, 0x88, 0x88, 0x88, 0x88, 0x50, 0x20 } },
    { 'W', { 0x88, 0x88, 0x88, 0xA8, 0xA8, 0xA8, 0x50 } },
    { 'Y', { 0x88, 0x88, 0x50, 0x20, 0x20, 0x20, 0x20 } },
    { '.', { 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x60 } },
};

std::array<std::uint8_t, 7> const* glyph_of(char letter)
{
    for (auto const& glyph : Font) {
        if (glyph.letter == letter)
            return &glyph.rows;
    }
    return nullptr;
}

// An indexed canvas: palette index per pixel, top row first.
class Canvas {
public:
    Canvas()
        : m_pixels(static_cast<std::size_t>(Width * Height), 0)
    {
    }

    // Writes every pixel, index 0 included, so it serves as the background and wipes whatever was
    // painted before.
    void fill(std::function<std::uint8_t(int x, int y)> const& index)
    {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x)
                at(x, y) = index(x, y);
        }
    }

    // Paints the pixels for which `index` gives anything but 0.
    void overlay(std::function<std::uint8_t(int x, int y)> const& index)
    {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // Index 0 means "leave as it is", so the first ramp colour cannot be painted
                // through an overlay.
                if (auto value = index(x, y))
                    at(x, y) = value;
            }
        }
    }

    void disc(int centre_x, int centre_y, int radius, std::uint8_t index)
    {
        // The bounds are cut to the canvas because at() does no checking. Both edges count, so a
        // radius of 60 spans 121 pixels, and a radius of 1 gives a plus of five.
        for (int y = std::max(0, centre_y - radius); y < std::min(Height, centre_y + radius + 1); ++y) {
            for (int x = std::max(0, centre_x - radius); x < std::min(Width, centre_x + radius + 1); ++x) {
                int dx = x - centre_x;
                int dy = y - centre_y;
                if (dx * dx + dy * dy <= radius * radius)
                    at(x, y) = index;
            }
        }
    }

    // The logos are shown on a screen of twice their width, so letters are
    // drawn twice as tall as they are wide to look square there.
    void text(std::string const& line, int top, int scale, std::uint8_t index, std::uint8_t shadow)
    {
        // Five glyph columns and one empty column between letters.
        int advance = 6 * scale;
        // The gap after the last letter is not part of the visible width, so one scale is added
        // back before halving. "QUORVANE" at scale 5 takes 8 * 30 - 5 = 235 pixels and starts at
        // (320 - 240 + 5) / 2 = 42.
        int left = (Width - static_cast<int>(line.size()) * advance + scale) / 2;
        // The whole line's shadow goes down before any letter, otherwise the shadow of one letter
        // could cover part of its neighbour. The shadow lies right and down by 3 pixels at scale
        // 5, by 2 at scale 3 or 2.
        for (int pass = 0; pass < 2; ++pass) {
            int offset = pass == 0 ? scale / 2 + 1 : 0;
            std::uint8_t colour = pass == 0 ? shadow : index;
            for (std::size_t i = 0; i < line.size(); ++i) {
                auto const* rows = glyph_of(line[i]);
                // The position comes from i, not from a running pen, so a skipped character still
                // keeps its width.
                if (!rows)
                    continue;
                for (int row = 0; row < 7; ++row) {
                    for (int column = 0; column < 5; ++column) {
                        // Column 0 tests bit 0x80 and column 4 tests 0x08; the low three bits are
                        // never looked at.
                        if (!((*rows)[static_cast<std::size_t>(row)] & (0x80 >> column)))
                            continue;
                        int x0 = left + static_cast<int>(i) * advance + column * scale + offset;
                        int y0 = top + row * scale * 2 + offset;
                        block(x0, y0, scale, scale * 2, colour);
                    }
                }
            }
        }
    }

    std::vector<std::uint8_t> bitmap(std::vector<Colour> const& palette) const
    {
        vcl::testing::BitmapLayout layout;
        layout.width = Width;
        layout.height = Height;
        layout.bit_count = 8;
        return vcl::testing::build_indexed_bitmap(layout, palette, [this](int x, int y) {
            return m_pixels[static_cast<std::size_t>(y * Width + x)];
        });
    }

private:
    std::uint8_t& at(int x, int y) { return m_pixels[static_cast<std::size_t>(y * Width + x)]; }

    // Clips to the canvas, so text that runs over an edge is cut off instead of writing outside
    // m_pixels.
    void block(int x0, int y0, int width, int height, std::uint8_t index)
    {
        for (int y = std::max(0, y0); y < std::min(Height, y0 + height); ++y) {
            for (int x = std::max(0, x0); x < std::min(Width, x0 + width); ++x)
                at(x, y) = index;
        }
    }

    // Width * Height indices, row after row: pixel (10, 2) is element 2 * 320 + 10 = 650.
    std::vector<std::uint8_t> m_pixels;
};

std::uint8_t channel(double value)
{
    // Clamping must come before the cast, as converting a double outside the byte's range is
    // undefined. The fraction is dropped, not rounded.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// 240 steps from one colour to another, then 16 colours of the picture's own.
std::vector<Colour> ramp_palette(Colour from, Colour to, std::vector<Colour> const& extra)
{
    std::vector<Colour> palette;
    for (int i = 0; i < 240; ++i) {
        // Dividing by 239 makes the last step exactly `to`: red from 10 to 250 gives 10 at step 0,
        // 130 at step 120 and 250 at step 239.
        double t = i / 239.0;
        palette.push_back({ channel(from.red + (to.red - from.red) * t), channel(from.green + (to.green - from.green) * t),
            channel(from.blue + (to.blue - from.blue) * t) });
    }
    // Pads to 256 entries in all; colours beyond the sixteenth in `extra` are ignored.
    for (std::size_t i = 0; i < 16; ++i)
        palette.push_back(i < extra.size() ? extra[i] : Colour {});
    return palette;
}

// The first index after the ramp, so Extra + n is entry n of the scene's `extra` list.
constexpr std::uint8_t Extra = 240;

// Maps row 0 to index 0 and row 399 to 239, never reaching the extra colours; row 200 gives 119.
std::uint8_t vertical_ramp(int y) { return static_cast<std::uint8_t>(y * 239 / (Height - 1)); }

std::vector<std::uint8_t> start_up_logo()
{
    // A sunrise over hills, with the program's name.
    auto palette = ramp_palette({ 10, 20, 90 }, { 250, 170, 90 },
        { { 255, 240, 160 }, { 30, 70, 40 }, { 20, 45, 25 }, { 255, 255, 255 }, { 40, 30, 60 } });
    Canvas canvas;
    canvas.fill([](int, int y) { return vertical_ramp(y); });
    // The sun is drawn before the hills so that they hide its lower part: at x = 160 the far ridge
    // lies near 288.5, leaving rows 240 to 288 of the disc in view.
    canvas.disc(160, 300, 60, Extra + 0);
    canvas.overlay([&](int x, int y) {
        double hill = 310 + 25 * std::sin(x / 40.0) + 10 * std::sin(x / 13.0);
        double near_hill = 350 + 15 * std::sin(x / 25.0 + 1.0);
        // The near hill is tested first because it stands in front wherever both conditions hold.
        if (y > near_hill)
            return static_cast<std::uint8_t>(Extra + 2);
        if (y > hill)
            return static_cast<std::uint8_t>(Extra + 1);
        return std::uint8_t {};
    });
    canvas.text("QUORVANE", 90, 5, Extra + 3, Extra + 4);
    canvas.text("STARTING UP", 190, 2, Extra + 3, Extra + 4);
    return canvas.bitmap(palette);
}

std::vector<std::uint8_t> shutting_down_logo()
{
    // Dusk: the same hills against an evening sky.
    auto palette = ramp_palette({ 80, 40, 120 }, { 10, 10, 40 },
        { { 230, 230, 250 }, { 25, 20, 50 }, { 255, 255, 255 }, { 0, 0, 0 }, { 250, 220, 120 } });
    Canvas canvas;
    canvas.fill([](int, int y) { return vertical_ramp(y); });
    // The multipliers scatter the stars the same way on every run; star 5 lands at (165, 45). Rows
    // stay below 220, clear of the ridge, which never rises above row 300.
    for (int i = 0; i < 60; ++i)
        canvas.disc((i * 97) % Width, (i * 53) % 220, 1, Extra + 0);
    // Drawn after the stars, so the moon covers those behind it.
    canvas.disc(250, 70, 22, Extra + 4);
    canvas.overlay([&](int x, int y) {
        double hill = 320 + 20 * std::sin(x / 35.0 + 2.0);
        return static_cast<std::uint8_t>(y > hill ? Extra + 1 : 0);
    });
    canvas.text("PLEASE WAIT", 150, 3, Extra + 2, Extra + 3);
    canvas.text("SHUTTING DOWN", 215, 2, Extra + 2, Extra + 3);
    return canvas.bitmap(palette);
}

std::vector<std::uint8_t> switch_off_logo()
{
    // Night: a dark field with a calm message.
    auto palette = ramp_palette({ 0, 0, 0 }, { 0, 30, 60 }, { { 250, 150, 40 }, { 90, 50, 10 }, { 200, 200, 200 } });
    Canvas canvas;
    canvas.fill([](int, int y) { return vertical_ramp(y); });
    canvas.text("YOU MAY NOW", 140, 3, Extra + 0, Extra + 1);
    canvas.text("SWITCH OFF", 200, 3, Extra + 0, Extra + 1);
    canvas.text("GOOD NIGHT.", 300, 2, Extra + 2, Extra + 1);
    return canvas.bitmap(palette);
}

// The bitmaps offered to choose from: a few scenes of the same size.
std::vector<std::uint8_t> stripes(Colour from, Colour to, std::string const& title)
{
    auto palette = ramp_palette(from, to, { { 255, 255, 255 }, { 0, 0, 0 } });
    Canvas canvas;
    // Slanting bands: two pixels right count as much as one down. The remainder keeps to the ramp
    // and jumps from its end back to its start, so (100, 200) gives 250 % 240 = 10.
    canvas.fill([](int x, int y) { return static_cast<std::uint8_t>(((x / 2 + y) % 240)); });
    canvas.text(title, 180, 3, Extra + 0, Extra + 1);
    return canvas.bitmap(palette);
}

std::vector<std::uint8_t> rings(std::string const& title)
{
    auto palette = ramp_palette({ 0, 60, 0 }, { 200, 255, 120 }, { { 255, 255, 255 }, { 0, 0, 0 } });
    Canvas canvas;
    canvas.fill([](int x, int y) {
        // Doubled for the same wide screen that text() allows for: 30 pixels sideways and 60
        // pixels down lie on the same ring.
        double dx = (x - 160) * 2.0;
        double dy = y - 200.0;
        return static_cast<std::uint8_t>(static_cast<int>(std::sqrt(dx * dx + dy * dy)) % 240);
    });
    canvas.text(title, 180, 3, Extra + 0, Extra + 1);
    return canvas.bitmap(palette);
}

}

std::vector<Artwork> demo_artwork()
{
    // The names are joined to the drive folder, so they must stay relative. MakeDemoDrive.cpp
    // looks for "logo.sys" by name and packs that picture into IO.SYS instead of writing it as a
    // file.
    return {
        { "logo.sys", start_up_logo() },
        { "windows/logow.sys", shutting_down_logo() },
        { "windows/logos.sys", switch_off_logo() },
        { "logos/sunrise.bmp", start_up_logo() },
        { "logos/waves.bmp", stripes({ 0, 40, 120 }, { 120, 220, 255 }, "WAVES") },
        { "logos/embers.bmp", stripes({ 80, 0, 0 }, { 255, 200, 0 }, "EMBERS") },
        { "logos/rings.bmp", rings("RINGS") },
    };
}

}
