// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - writes a made-up IO.SYS for the command's tests, its
// start-up screen drawn here and compressed by the project's own writer,
// and that screen as a bitmap file to compare with:
//
//     quorvane-logo-sample-io-sys OUT.SYS SCREEN.BMP
//     quorvane-logo-sample-io-sys OUT.SYS --no-screen
#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool write(char const* path, std::vector<std::uint8_t> const& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.SYS SCREEN.BMP | --no-screen\n", argv[0]);
        return 2;
    }
    // Rings over a gradient, and a band along the bottom in the entries
    // 236 to 255, which the header asks to cycle.
    auto screen = vcl::testing::build_bitmap(320, 400, [](int x, int y) {
        if (y >= 380)
            return static_cast<std::uint8_t>(236 + (x / 8) % 20);
        int const dx = (x - 160) * 2;
        int const dy = y - 190;
        return static_cast<std::uint8_t>(((dx * dx + dy * dy) / 900 + y / 4) % 236);
    });
    screen[50] = 236;
    bool const no_screen = std::string(argv[2]) == "--no-screen";
    auto const io_sys = no_screen ? logo::testing::io_sys_without_screen()
                                  : logo::testing::made_up_io_sys(logo::testing::compress_screen(screen));
    if (!write(argv[1], io_sys) || (!no_screen && !write(argv[2], screen))) {
        std::fprintf(stderr, "%s: cannot write the files\n", argv[0]);
        return 1;
    }
    return 0;
}
