// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/Band.h"

#include <cmath>

namespace logo {

namespace {

// A colour of the rainbow at a fraction of the way round the hue circle,
// bright and a little short of full saturation, so that it shows on dark
// and light pictures alike.
Rgb rainbow(double turn)
{
    double const saturation = 0.8;
    double const value = 1.0;
    double const hue = std::fmod(turn, 1.0) * 6.0;
    int const sector = static_cast<int>(hue);
    double const f = hue - sector;
    double const p = value * (1.0 - saturation);
    double const q = value * (1.0 - saturation * f);
    double const t = value * (1.0 - saturation * (1.0 - f));
    double red = value, green = t, blue = p;
    switch (sector) {
    case 1: red = q, green = value, blue = p; break;
    case 2: red = p, green = value, blue = t; break;
    case 3: red = p, green = q, blue = value; break;
    case 4: red = t, green = p, blue = value; break;
    case 5: red = value, green = p, blue = q; break;
    default: break;
    }
    auto byte = [](double channel) { return static_cast<std::uint8_t>(std::lround(channel * 255.0)); };
    return { byte(red), byte(green), byte(blue) };
}

// Thresholds of a 4 x 4 ordered dither, in sixteenths.
constexpr int bayer[4][4] = {
    { 0, 8, 2, 10 },
    { 12, 4, 14, 6 },
    { 3, 11, 1, 9 },
    { 15, 7, 13, 5 },
};

}

// The step k along the band (0 at the left) is drawn in entry 255 - k. A
// step of the cycle gives entry e the colour of entry e + 1, which is the
// colour one step to the left: the colours move right.
std::array<Rgb, band_entries> band_colours()
{
    std::array<Rgb, band_entries> colours;
    for (int k = 0; k < band_entries; ++k)
        colours[static_cast<std::size_t>(band_entries - 1 - k)] = rainbow(static_cast<double>(k) / band_entries);
    return colours;
}

std::uint8_t band_entry(int x, int row)
{
    // Sixteenths of a step along the band.
    int const position = (x % band_period) * band_entries * 16 / band_period;
    int step = position / 16;
    if (position % 16 > bayer[row & 3][x & 3])
        ++step;
    return static_cast<std::uint8_t>(palette_entries - 1 - step % band_entries);
}

}
