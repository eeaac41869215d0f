// SPDX-License-Identifier: GPL-3.0-or-later
// The application's title from the executable's name, as the error reports
// show it.
#include "platform/vcl/controls/ApplicationTitle.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationTitle, FileNameCutAtItsFirstDotAndLoweredAfterItsFirstCharacter)
{
    struct Case {
        char const* executable;
        char const* title;
    };
    Case const cases[] = {
        { "LOGOPICK.EXE", "Logopick" },
        { "C:\\PROGRA~1\\LOGOPICK\\LOGOPICK.EXE", "Logopick" },
        { "quorvane", "quorvane" },
        { "\\usr\\local\\bin\\quorvane", "quorvane" },
        { "C:\\TOOLS.NEW\\PICKER", "Picker" },  // dots in folders do not count
        { "MY.PROG.EXE", "My" },                // cut at the first dot
        { "lOGO.EXE", "logo" },                 // the first character stays as it is
        { "\xC9"
          "CRAN\xC0.EXE",
            "\xC9"
            "cran\xE0" },                       // Latin-1 capitals are lowered
        { "X\x8A\x8C\x8E\x9F\xD7.EXE", "X\x9A\x9C\x9E\xFF\xD7" }, // the 0x80 row; x stays
        { "C:\\DIR\\", "" },
        { "", "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(vcl::application_title(c.executable), c.title) << "executable " << c.executable;
}

TEST(ApplicationTitle, ThisProcessIsNamedByItsExecutable)
{
    std::string const name = vcl::executable_name();
    EXPECT_EQ(vcl::application_title(name), "controls_test") << "executable " << name;
}

}
