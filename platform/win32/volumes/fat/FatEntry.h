// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - an entry of a FAT folder as the volume gives it: the
// attributes FAT keeps, and the kind, size, permissions and times that
// stat() would give, made up from them and from the image file.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/volumes/Volume.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace win32 {

// The entry `name`, a folder or a file of `size` bytes, with the FAT
// `attributes` (FILE_ATTRIBUTE_DIRECTORY is added for a folder; none at all
// is FILE_ATTRIBUTE_NORMAL), dated as the image file `image` is.
VolumeEntry fat_entry(std::string name, bool folder, std::uint64_t size, DWORD attributes, struct stat const& image);

// Sets or clears the read-only attribute of `entry`, and its permissions
// with it.
void set_fat_read_only(VolumeEntry& entry, bool read_only);

}
