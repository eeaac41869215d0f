// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the program's icon: three little screens, one for each logo,
// 32 by 32 pixels in the 16 colours of the system palette.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

namespace ui {

vcl::PixelImage const& ApplicationIcon();

}
