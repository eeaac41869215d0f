// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the icon at the sizes the desktop asks for, by whole pixels.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

namespace desktop {

// The square sizes, in pixels, of the icon theme's folders that the package
// fills.
inline constexpr int IconSizes[] = { 16, 32, 48, 64, 128, 256 };

// `icon` drawn `size` pixels wide and high with no blending: every pixel of
// the result is one pixel of `icon`, the one under its top-left corner. So a
// size that is a multiple of the icon's gives square blocks of one pixel
// each, half the size takes the top-left pixel of each 2 by 2 block, and a
// size in between makes some source pixels one wide and some two. The
// colours and the transparent pixels are the icon's own.
vcl::PixelImage ScaledIcon(vcl::PixelImage const& icon, int size);

}
