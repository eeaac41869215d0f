// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - Windows attributes from host file information.
#include "platform/win32/rules/FileAttributes.h"

namespace win32 {

DWORD attributes_of(struct stat const& info, std::string_view host_name)
{
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts: mode 0444 is read-only, 0644 is not.
    if ((info.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // An empty name has no first character, so that is tested first.
    if (!host_name.empty() && host_name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

}
