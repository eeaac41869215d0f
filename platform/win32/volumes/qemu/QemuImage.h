// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a disk image in a container QEMU reads: qcow2 (with or
// without a backing file), dynamic VHD, VHDX, VDI, VMDK (monolithic
// sparse, stream-optimised, split, or flat with a descriptor) and QED.
//
// The image is read and written in place through QEMU's own block layer:
// qemu-storage-daemon shows its raw disk as a file (QemuExport.h), and
// the FAT volume works on that file as on a raw image.
//
// The daemon runs only while a piece of work uses the drive (a start-up, a
// confirm, a restore, a look at a folder), and is stopped when the work is
// done (let_image_views_go()): while the program only shows, no daemon of
// its has the image. The reads open it read-only and sharing it, taking
// no lock a virtual machine would meet; the first write of a piece of work
// opens it writable, with QEMU's write lock as a virtual machine takes it,
// which QEMU refuses while a machine runs on the image. Before each write
// the in-use check (ImageLock.h) looks for holders that take no lock. A stream-optimised
// VMDK is never written: every write is refused as on a write-protected
// disk.
#pragma once

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/volumes/ImageRefusal.h"
#include "platform/win32/volumes/Volume.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace win32 {

// The drive of an image file in a container QEMU reads, for the table of
// kinds in the volume registry: the volume when QEMU shows its disk and a
// FAT drive is on it; else null. An image in another format is left to
// the other kinds, `refusal` untouched; for one of these formats
// `refusal` says what stands in the way (FUSE cannot be used here, a
// backing file is missing, QEMU cannot open it, no FAT drive on it).
std::shared_ptr<Volume> take_qemu_image(
    std::string const& path, FileDescriptor& image, struct stat const& info, ImageRefusal& refusal);

// Stops the daemon of every image of the run: QEMU writes out what it
// keeps and closes the image, and lets its write lock go. For when a piece
// of work is done; the next read or write of a drive starts its daemon
// again.
void let_image_views_go();

}
