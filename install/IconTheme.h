// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the program's icon as PNG files laid out as an icon theme.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

#include <string>

namespace desktop {

// Writes `icon` at every one of `IconSizes` to `theme`/NxN/apps/`name`.png,
// making the folders it needs, as a theme such as hicolor lays them out.
// Returns an empty string when every file was written, otherwise which one
// failed and why.
std::string WriteIconTheme(vcl::PixelImage const& icon, std::string const& theme, std::string const& name);

}
