// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the application's title, from the executable's file name.
#pragma once

#include <string>

namespace vcl {

// The part of `executable_name` after its last "\", cut at its first ".",
// with its first character as it is and every other one in lower case, as
// the code page spells it: "C:\TOOLS\LOGOPICK.EXE" gives "Logopick". The
// name and the title are in the system code page.
std::string application_title(std::string const& executable_name);

// This process's executable, named in Windows form ("\" between folders)
// in the system code page.
std::string executable_name();

}
