// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - the report of "quorvane-logo check": the logo check's
// result for each file, as text for a terminal or as JSON for scripts.
#pragma once

#include "logo/LogoCheck.h"

#include <string>
#include <vector>

namespace companion {

struct CheckedFile {
    std::string name;
    logo::CheckResult result;
};

// For a terminal and for line-oriented scripts: one line a file,
// "NAME: good logo; ..." or "NAME: not a logo; ...", followed for a bad
// file by one line a problem, indented by two spaces: "  KIND: MESSAGE",
// and one line a warning: "  warning: MESSAGE".
std::string report_text(std::vector<CheckedFile> const& files);

// A JSON array with one object a file: "file", "good", "width", "height",
// "bit_count" (null when unknown), "cycle" ({"first", "last"} or null) and
// "problems" (an array of {"fault", "message"}) and "warnings" (an array of
// messages).
std::string report_json(std::vector<CheckedFile> const& files);

}
