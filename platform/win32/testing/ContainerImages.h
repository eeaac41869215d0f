// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - container disk images made by qemu-img, for tests.
//
// Each is made from a raw disk image (DiskImages.h) by "qemu-img convert",
// and judged by QEMU's own tools and the standard ones: its raw disk is
// converted back by qemu-img and read with mtools, or shown read-only by a
// qemu-storage-daemon of the test's own and checked with fsck.fat.
#pragma once

#include "platform/win32/testing/DiskImages.h"

#include <string>
#include <sys/types.h>

namespace win32::testing {

enum class ContainerKind {
    Qcow2,
    // A qcow2 image over a backing file that holds the disk as it was made.
    Qcow2OverBacking,
    DynamicVhd,
    Vhdx,
    Vdi,
    // VMDK: one sparse file; stream-optimised (compressed, written once);
    // split into sparse extents; and a descriptor over a flat extent.
    VmdkSparse,
    VmdkStreamOptimised,
    VmdkSplit,
    VmdkFlat,
    Qed,
    // QEMU's first qcow format (version 1).
    QcowV1,
    Parallels,
    // A qcow2 image whose data lie in a raw file beside it, named in it by
    // a name relative to the image's folder.
    Qcow2WithDataFile,
};

char const* name_of(ContainerKind kind);
// The format as qemu-img names it ("qcow2", "vpc").
char const* format_of(ContainerKind kind);

// Makes the container at `path` from the raw disk `raw` (and its backing
// file or extents beside it).
void make_container(DiskImage const& raw, std::string const& path, ContainerKind kind);

// What "qemu-img check" says of the image: its exit status first, "0" and
// nothing else when it finds nothing wrong. `shared`: while a program that
// writes it holds it (with "-U"); else the check needs QEMU's lock too.
std::string qemu_check(std::string const& path, ContainerKind kind, bool shared = false);

// The container's raw disk, converted by qemu-img to `raw_path`, with the
// layout of `model`.
DiskImage converted(std::string const& container, ContainerKind kind, DiskImage const& model, std::string const& raw_path);

// A qemu-storage-daemon of the test's own that shows the container's raw
// disk read-only, sharing it, at `mount_point`, for as long as it lives.
class RawView {
public:
    RawView(std::string const& container, ContainerKind kind, DiskImage const& model, std::string mount_point);
    ~RawView();
    RawView(RawView const&) = delete;
    RawView& operator=(RawView const&) = delete;
    bool shown() const { return m_pid > 0; }
    DiskImage const& disk() const { return m_disk; }

private:
    std::string m_mount_point;
    std::string m_pid_file;
    pid_t m_pid = 0;
    DiskImage m_disk;
};

// Why the tests of container images cannot run here (no /dev/fuse), or
// empty when they can.
std::string why_no_fuse();

}
