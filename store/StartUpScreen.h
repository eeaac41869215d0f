// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the machine shows at start-up when it has no
// "c:\logo.sys": the screen built into its system file "c:\io.sys" (found
// as "c:\winboot.sys" on some machines), which the Start Up preview then
// shows. Only read: nothing is written for it, and the system file is
// never changed.
#pragma once

#include "platform/vcl/graphics/Picture.h"

namespace store {

// The built-in screen of the first of BuiltInScreenFiles (LogoSlots.h)
// that holds one, or an empty picture when none does. A file that is
// missing or cannot be read holds none; nothing is raised or reported.
vcl::TPicture built_in_start_up_screen();

}
