// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - finding a name in a host folder without regard to case.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/volumes/Volume.h"

#include <string>
#include <sys/stat.h>

namespace win32 {

// A host path with a name added.
std::string join_host_path(std::string const& folder, std::string const& name);

// Looks `name` (UTF-8) up in the host folder `folder`: as spelled first,
// and only when that misses by scanning the folder for a name that is the
// same without regard to case. When several host names qualify (the host
// tells case apart), the one first in byte order is taken, so that the
// choice never depends on the order the host lists them. A symbolic link
// that leads nowhere is found as the link itself.
//
// A caller that has just taken the folder's own information with stat()
// passes it as `folder_info`: a folder read before and provably unchanged
// since (NameIndex.h) then answers from its index, without a scan.
VolumeEntry find_in_folder(std::string const& folder, std::string const& name, struct stat const* folder_info = nullptr);

// Only the name as spelled, with a symbolic link that leads nowhere found as
// the link itself.
VolumeEntry find_spelled_in_folder(std::string const& folder, std::string const& name);

}
