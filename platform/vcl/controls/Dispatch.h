// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one road from a user's event to the program's handler.
//
// Every FLTK event or callback that runs one of the program's handlers runs
// it through Dispatch(), at the outermost point: a run-time error
// (rtl::Exception) raised by the handler ends the handler there and is
// shown by the application's single error report, after which the message
// loop goes on. Changes that the program makes by calling methods raise
// their events directly, inside the handler that made them.
#pragma once

#include <functional>

namespace vcl {

void Dispatch(std::function<void()> const& handler);

}
