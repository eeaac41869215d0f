// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StartUpScreen.h"

#include "logo/BuiltInScreen.h"
#include "platform/rtl/Exceptions.h"
#include "store/LogoSlots.h"

namespace store {

// Tries BuiltInScreenFiles in order and keeps the first screen that loads; an rtl::Exception from
// reading or loading only moves the search on to the next file.
vcl::TPicture built_in_start_up_screen()
{
    vcl::TPicture picture;
    for (char const* file : BuiltInScreenFiles) {
        try {
            if (auto const screen = logo::read_built_in_screen(file)) {
                picture.LoadBitmapFromMemory(*screen);
                break;
            }
        } catch (rtl::Exception const&) {
            // Missing or unreadable: the next file may hold it.
        }
    }
    return picture;
}

}
