// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the pictures on the buttons and in the error report, drawn by
// the program in the colours of the 16-colour system palette.
#pragma once

#include "platform/vcl/graphics/PixelImage.h"

namespace vcl {

// 16 by 16: the green check mark of an OK button.
PixelImage const& check_mark_glyph();
// 16 by 16: the red cross of a Cancel button.
PixelImage const& cross_glyph();
// 32 by 32: the stop sign of the error report, a red disc with a white
// cross and a grey shadow.
PixelImage const& stop_icon();
// 32 by 32: the question mark of a question, a blue "?" on a white disc
// with a black rim and a grey shadow.
PixelImage const& question_icon();

}
