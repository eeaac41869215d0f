// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the start-up screen reader's fuzz target:
// made-up IO.SYS files, with a start-up screen compressed in each way the
// project's writer has and without.
#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Seed {
    char const* name;
    std::vector<std::uint8_t> bytes;
};

// Small files, so that the search runs fast: the screen's chain with a
// little filler before it, and filler with a decoy and no screen.
std::vector<Seed> io_sys_seeds()
{
    auto screen = vcl::testing::build_bitmap(320, 400, [](int x, int y) {
        return std::uint8_t(y < 380 ? (x / 10) ^ (y / 10) : 236 + x % 20);
    });
    screen[50] = 236;
    using logo::testing::Matching;
    logo::testing::IoSysLayout const small { .offset = 0x11, .length = 0, .decoy = false };
    return {
        { "greedy", logo::testing::made_up_io_sys(logo::testing::compress_screen(screen, Matching::Greedy), small) },
        { "literals", logo::testing::made_up_io_sys(logo::testing::compress_screen(screen, Matching::LiteralsOnly), small) },
        { "no-screen", logo::testing::io_sys_without_screen({ .length = 0x8000 }) },
    };
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string const folder = argv[1];
    for (Seed const& seed : io_sys_seeds()) {
        std::string const path = folder + "/" + seed.name + ".sys";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
