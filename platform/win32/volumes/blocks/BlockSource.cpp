// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - recognising the container of a disk image.
#include "platform/win32/volumes/blocks/BlockSource.h"

#include "platform/win32/rules/LittleEndian.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <cstring>
#include <optional>
#include <unistd.h>

namespace win32 {

namespace {

using Sector = unsigned char[512];

bool starts_with(Sector const& sector, std::size_t at, char const* text)
{
    return std::memcmp(sector + at, text, std::strlen(text)) == 0;
}

std::uint32_t big_endian_32(Sector const& sector, std::size_t at)
{
    return (std::uint32_t { sector[at] } << 24) | (std::uint32_t { sector[at + 1] } << 16)
        | (std::uint32_t { sector[at + 2] } << 8) | std::uint32_t { sector[at + 3] };
}

// A VHD footer carries the ones' complement of the sum of its bytes, the
// checksum's own four left out.
bool vhd_footer_is_whole(Sector const& footer)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < sizeof footer; ++i) {
        if (i < 64 || i >= 68)
            sum += footer[i];
    }
    return ~sum == big_endian_32(footer, 64);
}

ImageRefusal container(char const* what, char const* format)
{
    return { ImageRefusal::Reason::Container, what, format };
}

// A VHD by the disk type of its footer: 3 dynamic, 4 differencing (the
// changes to a parent disk, which QEMU does not open).
ImageRefusal vhd_of_type(std::uint32_t type)
{
    if (type == 4)
        return { ImageRefusal::Reason::NotOpenedByQemu, "a differencing VHD image" };
    return container("a dynamic VHD image", "vpc");
}

// What is in the first sector that makes the file a kind of image the layer
// does not read; nothing when it is none of those.
std::optional<ImageRefusal> container_of(Sector const& first)
{
    // qcow and qcow2 share their magic; the version after it tells them
    // apart, and QEMU reads each with a driver of its own.
    if (starts_with(first, 0, "QFI\xfb"))
        return big_endian_32(first, 4) == 1 ? container("a QEMU qcow image (version 1)", "qcow")
                                            : container("a QEMU qcow2 image", "qcow2");
    // Parallels: the first version's magic, and the one of images that
    // may be bigger than 2 TB.
    if (starts_with(first, 0, "WithoutFreeSpace") || starts_with(first, 0, "WithouFreSpacExt"))
        return container("a Parallels image", "parallels");
    if (starts_with(first, 0, "QED"))
        return container("a QEMU QED image", "qed");
    if (first[0x40] == 0x7f && first[0x41] == 0x10 && first[0x42] == 0xda && first[0x43] == 0xbe)
        return container("a VirtualBox VDI image", "vdi");
    if (starts_with(first, 0, "KDMV") || starts_with(first, 0, "# Disk DescriptorFile"))
        return container("a VMware VMDK image", "vmdk");
    if (starts_with(first, 0, "vhdxfile"))
        return container("a Hyper-V VHDX image", "vhdx");
    // A dynamic VHD starts with a copy of its footer.
    if (starts_with(first, 0, "conectix"))
        return vhd_of_type(big_endian_32(first, 60));
    return std::nullopt;
}

// A VMDK sparse extent whose grains are compressed: a stream-optimised
// image, written once from start to end and never changed in place.
bool compressed_vmdk(Sector const& first)
{
    constexpr std::uint32_t compressed_grains = 1u << 16;
    return starts_with(first, 0, "KDMV")
        && ((read_le32(first, 8) & compressed_grains) != 0 || read_le16(first, 77) == 1);
}

}

bool read_sector(int fd, std::uint64_t offset, unsigned char (&sector)[512])
{
    std::size_t done = 0;
    while (done < sizeof sector) {
        ssize_t const got
            = sys_calls().pread(fd, sector + done, sizeof sector - done, static_cast<off_t>(offset + done));
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

BlockSourceProbe probe_block_source(int fd, std::uint64_t size)
{
    BlockSourceProbe probe;
    Sector first {};
    if (size < 512 || !read_sector(fd, 0, first)) {
        probe.refusal.reason = ImageRefusal::Reason::TooShort;
        return probe;
    }
    if (auto const refusal = container_of(first)) {
        probe.refusal = *refusal;
        probe.written_once = compressed_vmdk(first);
        if (probe.written_once)
            probe.refusal.what = "a stream-optimised VMware VMDK image";
        return probe;
    }
    probe.source = { fd, 0, size, "a raw disk image" };
    // A fixed VHD is the raw disk with a footer behind it.
    Sector last {};
    if (read_sector(fd, size - 512, last) && starts_with(last, 0, "conectix") && vhd_footer_is_whole(last)) {
        if (big_endian_32(last, 60) != 2) {
            probe.refusal = vhd_of_type(big_endian_32(last, 60));
            return probe;
        }
        probe.source = { fd, 0, size - 512, "a fixed-size VHD image" };
    }
    return probe;
}

}
