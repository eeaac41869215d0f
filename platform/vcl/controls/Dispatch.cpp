// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one road from a user's event to the program's handler.
#include "platform/vcl/controls/Dispatch.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/Application.h"
#include "platform/win32/volumes/VolumeRegistry.h"

#include <new>

namespace vcl {

void Dispatch(std::function<void()> const& handler)
{
    try {
        handler();
        // The handler's work is done: the disk images it used are let go,
        // so that a virtual machine may start on them while the program
        // waits.
        win32::let_images_go();
    } catch (rtl::Exception const& error) {
        win32::let_images_go();
        // With no application to report it (a control used on its own), the
        // error goes on to whoever sent the event.
        if (!Application)
            throw;
        Application->HandleException(error);
    } catch (std::bad_alloc const&) {
        win32::let_images_go();
        // A file too large to hold (a picture is read whole) must not end
        // the run; it is reported as any other failure.
        if (!Application)
            throw;
        Application->HandleException(rtl::EOutOfMemory());
    }
}

}
