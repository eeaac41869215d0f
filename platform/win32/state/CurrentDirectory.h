// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the process's current directories, held by the layer as
// Windows paths (the host's own current directory is never changed).
#pragma once

#include "platform/win32/rules/Paths.h"
#include "platform/win32/state/NameResolution.h"

#include <optional>
#include <string>

namespace win32 {

// The live state. On first use it is what reset_current_directories sets.
CurrentDirectories& current_directories();

// The Windows name of a host path: under the drive whose root holds it (the
// longest such root), else under z:; the letter upper case, the rest in the
// host's spelling through the code page.
std::string windows_name_of_host_path(std::string const& host_path);

// The current directory is held open on Windows, so it can be neither
// removed nor renamed: this tells whether a resolved name is it.
bool is_current_directory(ResolvedName const& path);

// The live state, or nothing before its first use; and putting one back.
// For tests that restore what they found.
std::optional<CurrentDirectories> saved_current_directories();
void restore_current_directories(std::optional<CurrentDirectories> const& saved);

}
