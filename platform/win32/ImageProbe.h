// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what a disk image file holds, and where its FAT drive is.
//
// Recognised by content, never by name: a raw hard disk with an MBR
// partition table (the drive is the partition DOS calls C:, the active
// primary FAT partition, else the first primary FAT partition), a raw FAT
// file system with no table (a partition or floppy image), and a
// fixed-size VHD, which is a raw disk followed by a 512-byte footer. The
// partition table and the file-system type are read with libblkid.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <string>

namespace win32 {

struct ImageLayout {
    bool usable = false;
    // Where the FAT file system starts in the file, in bytes, and how long
    // its part of the file is.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // "FAT12", "FAT16" or "FAT32".
    std::string version;
    // The volume label as the file system holds it, UTF-8; may be empty.
    std::string label;
    DWORD serial_number = 0;
    // When not usable: what the file is, in words for the user ("a QEMU
    // qcow2 image"), and what to do about it; UTF-8.
    std::string problem;
};

// Reads what it needs of the open image file `fd` of `size` bytes; `name`
// is the image's path, for the messages.
ImageLayout probe_image(int fd, std::uint64_t size, std::string const& name);

}
