// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - finding the FAT file system on a disk.
#include "platform/win32/volumes/fat/FatProbe.h"

#include <blkid/blkid.h>
#include <cstring>
#include <optional>

namespace win32 {

namespace {

// A libblkid probe over part of the file, freed on every way out.
class Probe {
public:
    // A failed set_device frees the probe at once and leaves it null, so a null get() is the one
    // sign of failure and callers test it before any other use. The descriptor stays the caller's:
    // freeing the probe does not close it.
    Probe(int fd, std::uint64_t offset, std::uint64_t length)
        : m_probe(blkid_new_probe())
    {
        if (m_probe != nullptr
            && blkid_probe_set_device(m_probe, fd, static_cast<blkid_loff_t>(offset), static_cast<blkid_loff_t>(length)) != 0) {
            blkid_free_probe(m_probe);
            m_probe = nullptr;
        }
    }
    ~Probe()
    {
        if (m_probe != nullptr)
            blkid_free_probe(m_probe);
    }
    // A copy would free the same libblkid probe a second time.
    Probe(Probe const&) = delete;
    Probe& operator=(Probe const&) = delete;
    blkid_probe get() const { return m_probe; }

    // A value libblkid did not find comes back as an empty string, the same as one that is there
    // but empty.
    std::string value(char const* name) const
    {
        char const* data = nullptr;
        std::size_t length = 0;
        if (blkid_probe_lookup_value(m_probe, name, &data, &length) != 0 || data == nullptr)
            return {};
        // The length libblkid reports may count a closing zero byte, so strnlen ends the string at
        // the first one. The bytes belong to the probe, hence the copy.
        return std::string(data, strnlen(data, length));
    }

private:
    blkid_probe m_probe;
};

struct FileSystem {
    std::string type;
    std::string version;
    std::string label;
    std::string uuid;
};

std::optional<FileSystem> file_system_at(int fd, std::uint64_t offset, std::uint64_t length)
{
    Probe probe(fd, offset, length);
    if (probe.get() == nullptr)
        return std::nullopt;
    blkid_probe_enable_partitions(probe.get(), 0);
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_VERSION);
    // Anything but 0 ends here: nothing found, a read error, or signatures of several file systems
    // that contradict each other. For the caller these are all the same as no file system.
    if (blkid_do_safeprobe(probe.get()) != 0)
        return std::nullopt;
    return FileSystem { probe.value("TYPE"), probe.value("VERSION"), probe.value("LABEL"), probe.value("UUID") };
}

// "9397-5577" as the number DOS shows that way.
DWORD serial_of_uuid(std::string const& uuid)
{
    // Each hex digit moves the earlier ones up by four bits and the dash is passed over, so
    // "9397-5577" gives 0x93975577. An empty text gives 0.
    DWORD serial = 0;
    for (char c : uuid) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit >= 0)
            serial = (serial << 4) | static_cast<DWORD>(digit);
    }
    return serial;
}

FatLayout refused(ImageRefusal refusal)
{
    FatLayout layout;
    layout.refusal = std::move(refusal);
    return layout;
}

FatLayout fat_layout(FileSystem const& found, std::uint64_t offset, std::uint64_t length)
{
    FatLayout layout;
    layout.offset = offset;
    layout.length = length;
    layout.version = found.version.empty() ? "FAT" : found.version;
    layout.label = found.label;
    layout.serial_number = serial_of_uuid(found.uuid);
    return layout;
}

// The MBR type bytes of FAT partitions, hidden ones included.
bool is_fat_partition_type(int type)
{
    // The second row is the first with 0x10 added, the hidden form of each type: 0x0c becomes
    // 0x1c.
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x0b: case 0x0c: case 0x0e:
    case 0x11: case 0x14: case 0x16: case 0x1b: case 0x1c: case 0x1e:
        return true;
    default:
        return false;
    }
}

FatLayout partitioned_layout(int fd, std::uint64_t disk_start, std::uint64_t disk_length)
{
    using Reason = ImageRefusal::Reason;
    // The partition list, its table and its entries belong to this probe, so it has to outlive
    // every use of them below. file_system_at makes a probe of its own and leaves them alone.
    Probe probe(fd, disk_start, disk_length);
    if (probe.get() == nullptr)
        return refused({ Reason::Unreadable });
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    blkid_partlist const partitions = blkid_probe_get_partitions(probe.get());
    blkid_parttable const table = partitions == nullptr ? nullptr : blkid_partlist_get_table(partitions);
    if (table == nullptr)
        return refused({ Reason::NothingKnown });
    std::string const table_type = blkid_parttable_get_type(table);
    if (table_type != "dos")
        return refused({ Reason::OtherPartitionTable, table_type });

    // DOS calls C: the active primary FAT partition, else the first primary
    // FAT partition.
    std::optional<int> chosen;
    int const count = blkid_partlist_numof_partitions(partitions);
    // The first pass takes only a partition with the active flag 0x80, the second takes any. With
    // an inactive type 0x06 first and an active 0x0c second, the second one is chosen; with
    // neither active, the first.
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
        for (int i = 0; i < count && !chosen; ++i) {
            blkid_partition const partition = blkid_partlist_get_partition(partitions, i);
            bool const active = (blkid_partition_get_flags(partition) & 0x80) != 0;
            if (blkid_partition_is_primary(partition) && is_fat_partition_type(blkid_partition_get_type(partition))
                && (pass == 1 || active))
                chosen = i;
        }
    }
    if (!chosen) {
        // What the disk holds instead, named: the file system of its
        // active primary partition, else of its first.
        ImageRefusal refusal { Reason::NoFatPartition };
        std::optional<int> shown;
        for (int pass = 0; pass < 2 && !shown; ++pass) {
            for (int i = 0; i < count && !shown; ++i) {
                blkid_partition const partition = blkid_partlist_get_partition(partitions, i);
                if (blkid_partition_is_primary(partition)
                    && (pass == 1 || (blkid_partition_get_flags(partition) & 0x80) != 0))
                    shown = i;
            }
        }
        if (shown) {
            blkid_partition const partition = blkid_partlist_get_partition(partitions, *shown);
            auto const start = static_cast<std::uint64_t>(blkid_partition_get_start(partition)) * 512;
            auto const length = static_cast<std::uint64_t>(blkid_partition_get_size(partition)) * 512;
            // A partition that runs past the end of the disk is not probed; the refusal then gives
            // its number with no file system named.
            auto const found = start + length <= disk_length ? file_system_at(fd, disk_start + start, length) : std::nullopt;
            // Indexes in the list start at 0, the number given to the user at 1.
            refusal.partition = *shown + 1;
            refusal.what = found ? file_system_in_words(found->type) : std::string();
        }
        return refused(refusal);
    }

    blkid_partition const partition = blkid_partlist_get_partition(partitions, *chosen);
    // libblkid counts start and size in 512-byte sectors: a start of 2048 is byte 1048576. The
    // result is relative to the disk, so disk_start is added only where the descriptor is read.
    auto const start = static_cast<std::uint64_t>(blkid_partition_get_start(partition)) * 512;
    auto const length = static_cast<std::uint64_t>(blkid_partition_get_size(partition)) * 512;
    // Ending exactly at the disk's end is allowed. For a fixed VHD the disk's length already
    // leaves out the footer.
    if (start + length > disk_length) {
        ImageRefusal refusal { Reason::CutShortByTable };
        refusal.needed = start + length;
        refusal.held = disk_length;
        return refused(refusal);
    }
    auto const found = file_system_at(fd, disk_start + start, length);
    // The type byte in the table is only a claim; the partition's contents decide. "vfat" is
    // libblkid's type for FAT12, FAT16 and FAT32 alike.
    if (!found || found->type != "vfat") {
        ImageRefusal refusal { Reason::PartitionHoldsOther, found ? file_system_in_words(found->type) : "no file system" };
        refusal.partition = *chosen + 1;
        return refused(refusal);
    }
    return fat_layout(*found, disk_start + start, length);
}

}

FatLayout probe_fat(BlockSource const& disk)
{
    // The whole disk is tried as a file system before any partition table is looked for, since a
    // FAT boot sector ends in the same 0x55 0xAA signature as an MBR. Another file system found
    // here ends the search.
    if (auto const found = file_system_at(disk.fd, disk.start, disk.length)) {
        if (found->type == "vfat")
            return fat_layout(*found, disk.start, disk.length);
        return refused({ ImageRefusal::Reason::OtherFileSystem, file_system_in_words(found->type) });
    }
    return partitioned_layout(disk.fd, disk.start, disk.length);
}

FatLayout probe_fat_image(int fd, std::uint64_t size)
{
    BlockSourceProbe const disk = probe_block_source(fd, size);
    // A container's refusal is passed on as it is, so the caller still learns the format's name
    // from it.
    if (disk.refusal.reason != ImageRefusal::Reason::None)
        return refused(disk.refusal);
    return probe_fat(disk.source);
}

}
