// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the raw disk inside a disk image file.
//
// What a file system reads: the bytes of a disk, from a descriptor. Found
// by content, never by name: a raw file is the disk itself (a hard disk, a
// partition or a floppy image), and a fixed-size VHD is the raw disk
// followed by a 512-byte footer. Other containers (qcow2, qcow, QED, VDI,
// VMDK, VHDX, dynamic VHD, Parallels) are named as what they are, with the name QEMU gives
// their format, and read through QEMU (volumes/qemu/).
#pragma once

#include "platform/win32/volumes/ImageRefusal.h"

#include <cstdint>
#include <string>

namespace win32 {

struct BlockSource {
    // The descriptor the disk's bytes are read from, and where the disk
    // lies in it.
    int fd = -1;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    // What the file is, in words ("a raw disk image", "a fixed-size VHD
    // image").
    std::string kind;
};

struct BlockSourceProbe {
    // Taken when `refusal` has no reason.
    BlockSource source;
    ImageRefusal refusal;
    // A container that is written once and never changed in place (a
    // stream-optimised VMDK).
    bool written_once = false;
};

// The disk inside the image file open on `fd`, of `size` bytes.
BlockSourceProbe probe_block_source(int fd, std::uint64_t size);

// Reads one 512-byte sector at `offset` of `fd`; false when it cannot be
// read whole.
bool read_sector(int fd, std::uint64_t offset, unsigned char (&sector)[512]);

}
