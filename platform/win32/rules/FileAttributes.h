// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a host entry's Windows attributes.
#pragma once

#include "platform/win32/Types.h"

#include <string_view>
#include <sys/stat.h>

namespace win32 {

// A folder has FILE_ATTRIBUTE_DIRECTORY, anything else FILE_ATTRIBUTE_ARCHIVE;
// an entry whose owner may not write it adds FILE_ATTRIBUTE_READONLY, and a
// host name starting with "." (hidden on the host) FILE_ATTRIBUTE_HIDDEN.
// A drive's root is passed with an empty name.
DWORD attributes_of(struct stat const& info, std::string_view host_name);

}
