// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - where the FAT drive lies on a disk.
//
// On a disk with an MBR partition table the drive is the partition DOS
// calls C:, the active primary FAT partition, else the first primary FAT
// partition; a disk with no table may be a FAT file system itself (a
// partition or floppy image). The partition table and the file-system type
// are read with libblkid.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/volumes/ImageRefusal.h"
#include "platform/win32/volumes/blocks/BlockSource.h"

#include <cstdint>
#include <string>

namespace win32 {

struct FatLayout {
    // Taken when `refusal` has no reason.
    ImageRefusal refusal;
    bool usable() const { return refusal.reason == ImageRefusal::Reason::None; }
    // Where the FAT file system starts in the descriptor, in bytes, and how
    // long its part is.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // "FAT12", "FAT16" or "FAT32".
    std::string version;
    // The volume label as the file system holds it, UTF-8; may be empty.
    std::string label;
    DWORD serial_number = 0;
};

// The FAT drive on the disk `disk`.
FatLayout probe_fat(BlockSource const& disk);

// The FAT drive in the image file open on `fd`, of `size` bytes: its block
// source, then the drive on it.
FatLayout probe_fat_image(int fd, std::uint64_t size);

}
