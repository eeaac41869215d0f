// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - makes the demo: a drive map of its own with a demo c: drive
// as most Windows 98 machines have it, with no "c:\logo.sys" but an
// "IO.SYS" whose built-in start-up screen is the demo's start-up picture,
// compressed by the project's own writer (the rest of that IO.SYS is
// made-up filler: it is no system file); the shutting-down and switch-off
// logos under their real names; a folder of bitmaps to choose from; z: for
// the host's root; and the program's home folder "c:\Quorvane" with an
// empty "logo.dat".
//
//     quorvane-demo-drive FOLDER
//
// FOLDER/config/quorvane/dosdevices is the map (point XDG_CONFIG_HOME at
// FOLDER/config), FOLDER/drive_c the drive. Only what is missing is made, so
// that a second start keeps the logos, the home record and the backup that
// the first one left.

#include "demo/DemoArtwork.h"

#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void write_if_missing(fs::path const& path, std::vector<std::uint8_t> const& bytes)
{
    if (fs::exists(path))
        return;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

void link_if_missing(fs::path const& link, fs::path const& target)
{
    if (fs::is_symlink(link))
        return;
    fs::create_directory_symlink(target, link);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        fs::path folder = fs::absolute(argv[1]);
        fs::path drive = folder / "drive_c";
        for (auto const& artwork : demo::demo_artwork()) {
            if (artwork.name == "logo.sys") {
                auto const chain = logo::testing::compress_screen(artwork.bitmap_file);
                write_if_missing(drive / "IO.SYS", logo::testing::made_up_io_sys(chain));
                continue;
            }
            write_if_missing(drive / artwork.name, artwork.bitmap_file);
        }
        std::string label = "DEMO\n";
        write_if_missing(drive / ".windows-label", { label.begin(), label.end() });
        write_if_missing(drive / "Quorvane" / "logo.dat", {});

        fs::path map = folder / "config" / "quorvane" / "dosdevices";
        fs::create_directories(map);
        link_if_missing(map / "c:", fs::relative(drive, map));
        link_if_missing(map / "z:", "/");
    } catch (std::exception const& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
