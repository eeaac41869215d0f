// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - an entry of a FAT folder as the volume gives it.
#include "platform/win32/volumes/fat/FatEntry.h"

namespace win32 {

namespace {

// Makes up what stat() would give for a FAT entry: the mode comes from its kind and read-only
// attribute, the device and modification time from the image. Building an entry and changing its
// read-only attribute both take the mode from here, so the two agree. A writable file gets 0755 &
// 0666 = 0644, a read-only one 0444.
mode_t mode_of(bool folder, bool read_only)
{
    mode_t const permissions = read_only ? 0555 : 0755;
    return (folder ? S_IFDIR : S_IFREG) | (folder ? permissions : permissions & 0666);
}

}

VolumeEntry fat_entry(std::string name, bool folder, std::uint64_t size, DWORD attributes, struct stat const& image)
{
    VolumeEntry entry;
    entry.name = std::move(name);
    entry.attributes = attributes | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    // A file with no attribute at all is a normal file.
    if (entry.attributes == 0)
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
    entry.info.st_mode = mode_of(folder, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
    entry.info.st_size = static_cast<off_t>(size);
    entry.info.st_nlink = 1;
    entry.info.st_dev = image.st_dev;
    entry.info.st_mtim = image.st_mtim;
    return entry;
}

void set_fat_read_only(VolumeEntry& entry, bool read_only)
{
    // FILE_ATTRIBUTE_NORMAL stands only alone, so it goes first and returns when nothing else is
    // left.
    DWORD attributes = entry.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
    if (read_only)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    entry.attributes = attributes;
    entry.info.st_mode = mode_of(S_ISDIR(entry.info.st_mode), read_only);
}

}
