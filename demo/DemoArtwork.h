// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the pictures of the demo drive, drawn in code.
//
// Every picture is 320 by 400 pixels at 8 bits a pixel with 256 colours,
// the form the logo files of the operating system take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Artwork {
    std::string name; // file name on the demo drive, '/' separated from its root
    std::vector<std::uint8_t> bitmap_file;
};

// The three system logos under their real names, then the bitmaps offered
// to choose from.
std::vector<Artwork> demo_artwork();

}
