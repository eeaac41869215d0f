// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the question a confirm asks when the chosen bitmap is not one
// the boot screen can show, in words for the user: what the file is, what
// a logo must be, and what can be done.
#pragma once

#include "logo/LogoCheck.h"

#include <string>
#include <vector>

namespace store {

// The question's paragraphs for the file of that name (system code page)
// and the check's result for it, which has found faults.
std::vector<std::string> not_a_logo_question(std::string const& file_name, logo::CheckResult const& result);

// Why a file is no bitmap that can be drawn, in the check's words: the
// faults that stop a drawing (not a bitmap, cut short, pixels that cannot
// be drawn, a header not read), or all of them when none of those is
// among them; one a line.
std::string why_not_drawable(logo::CheckResult const& result);

// The question for a file that is no bitmap that can be drawn but a
// picture that can be made into a logo: `why` says what is wrong with it
// as a bitmap, `kind` what it is.
std::vector<std::string> picture_question(std::string const& file_name, std::string const& why, std::string const& kind,
    int width, int height);

}
