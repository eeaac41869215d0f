// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - writes the photo-like picture that the README turns into
// a logo: quorvane-logo-sample-photo OUT.png [WIDTH HEIGHT]
#include "quorvane-logo/testing/PictureFiles.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUT.png [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    int const width = argc == 4 ? std::atoi(argv[2]) : 800;
    int const height = argc == 4 ? std::atoi(argv[3]) : 533;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "%s: a width and height from 1 to 8192\n", argv[0]);
        return 2;
    }
    try {
        companion::testing::write_png(argv[1], companion::testing::draw_photo(width, height), false);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
