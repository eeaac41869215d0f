// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - resolving Windows names to full Windows paths, as Windows does,
// without looking at any file.
#pragma once

#include "platform/win32/Types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// What relative names resolve against: the current directory and each
// drive's own current directory, all full Windows paths without a trailing
// separator except at a drive's root, in the case they were set in.
struct CurrentDirectories {
    std::string current;
    // Indexed by drive letter; empty means the drive's root.
    std::array<std::string, 26> per_drive;
};

struct FullPath {
    // "C:\probe\x.txt"; a name ending in a separator keeps it ("C:\probe\sub\").
    std::string path;
    // Where the last component starts; npos when the path ends in a separator.
    std::size_t file_part = std::string::npos;
    // The name ended in a separator after a component other than the root.
    bool trailing_separator = false;
};

// Resolves as GetFullPathNameA does: "/" is a separator; absolute ("c:\x"),
// drive-relative ("c:x", against that drive's current directory), rooted
// ("\x", on the current drive) and relative names; "." and ".." resolved,
// never above a root; runs of separators collapsed; a trailing period of
// each component and the trailing periods and spaces of the last one
// dropped. Gives nothing, with the error in `error`, for an empty name (123)
// or a network or device name (53), which the layer does not serve.
std::optional<FullPath> full_path_of(std::string_view name, CurrentDirectories const& directories, DWORD& error);

// The name `name` inside the folder `folder`, as a Windows name: `folder`
// as given, with a separator between them unless it ends in one already or
// is empty (the current directory) or a bare drive ("c:", that drive's
// current directory, in which "c:x" names x; "c:\x" would name the root's).
std::string inside(std::string_view folder, std::string_view name);

// The components of a full path after its "X:\", in order.
std::vector<std::string_view> components_of(std::string_view full_path);

// The slot of a drive letter in either case, or nothing for another character.
std::optional<std::size_t> drive_slot(char letter);

}
