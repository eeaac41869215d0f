// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the program's icon as PNG files laid out as an icon theme.
#include "install/IconTheme.h"

#include "install/PngFile.h"
#include "install/ScaledIcon.h"

#include <filesystem>
#include <system_error>

namespace desktop {

// Scales the icon to the sizes in IconSizes and saves them as THEME/48x48/apps/NAME.png, with 48
// standing for the size. An empty result means success; the first failure ends the loop and
// returns the path with the reason, leaving files already written in place.
std::string WriteIconTheme(vcl::PixelImage const& icon, std::string const& theme, std::string const& name)
{
    for (int const size : IconSizes) {
        std::string const edge = std::to_string(size);
        std::filesystem::path const folder = std::filesystem::path(theme) / (edge + "x" + edge) / "apps";
        std::error_code error;
        // A folder that already exists is no error, so the theme can be written again.
        std::filesystem::create_directories(folder, error);
        if (error)
            return folder.string() + ": " + error.message();
        std::string const file = (folder / (name + ".png")).string();
        if (std::string const failure = WritePng(ScaledIcon(icon, size), file); !failure.empty())
            return file + ": " + failure;
    }
    return {};
}

}
