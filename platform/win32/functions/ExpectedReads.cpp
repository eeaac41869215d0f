// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - telling the layer which files are about to be read.
#include "platform/win32/functions/ExpectedReads.h"

#include "platform/win32/rules/CodePage.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"

#include <map>
#include <memory>

namespace win32 {

void expect_whole_reads(std::vector<std::string> const& names)
{
    // The names of each drive, for its volume at once. Nothing is looked up
    // here: the volume is given the names as spelled.
    std::map<char, std::vector<std::vector<std::string>>> by_drive;
    for (std::string const& name : names) {
        DWORD error = ERROR_SUCCESS;
        auto const full = full_path_of(name, current_directories(), error);
        // A name that does not resolve is the open's to report.
        if (!full || full->file_part == std::string::npos)
            continue;
        std::vector<std::string> path;
        for (std::string_view component : components_of(full->path))
            path.push_back(utf8_from_code_page(component));
        if (!path.empty())
            by_drive[static_cast<char>(full->path[0] | 0x20)].push_back(std::move(path));
    }
    for (auto const& [letter, paths] : by_drive) {
        if (std::shared_ptr<Volume> const volume = volume_of_drive(letter))
            volume->expect_reads(paths);
    }
}

}
