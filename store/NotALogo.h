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

}
