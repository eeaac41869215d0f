// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - recognising disk images.
#include "platform/win32/ImageProbe.h"

#include <array>
#include <blkid/blkid.h>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace win32 {

namespace {

using Sector = std::array<unsigned char, 512>;

// Gives the whole 512 bytes or nothing, so callers may index any byte of the result. An offset at
// or past the end of the file reads zero bytes and ends the same way as a read error.
std::optional<Sector> read_sector(int fd, std::uint64_t offset)
{
    Sector sector {};
    std::size_t done = 0;
    while (done < sector.size()) {
        // pread may return less than was asked, so each turn goes on from what is done: after 200
        // bytes the next call asks for 312 at offset + 200. It leaves the position of fd alone.
        ssize_t const got = ::pread(fd, sector.data() + done, sector.size() - done, static_cast<off_t>(offset + done));
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return sector;
}

// Nothing is checked against the sector's end: at plus the length of text must stay within 512.
// The length comes from strlen, so a pattern cannot hold a zero byte.
bool starts_with(Sector const& sector, std::size_t at, char const* text)
{
    return std::memcmp(sector.data() + at, text, std::strlen(text)) == 0;
}

std::uint32_t big_endian_32(Sector const& sector, std::size_t at)
{
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign. The bytes 00 00 00 02 give 2.
    return (std::uint32_t { sector[at] } << 24) | (std::uint32_t { sector[at + 1] } << 16)
        | (std::uint32_t { sector[at + 2] } << 8) | std::uint32_t { sector[at + 3] };
}

// A VHD footer carries the ones' complement of the sum of its bytes, the
// checksum's own four left out.
bool vhd_footer_is_whole(Sector const& footer)
{
    // The sum cannot wrap: 508 bytes of at most 255 make 129540.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < footer.size(); ++i) {
        if (i < 64 || i >= 68)
            sum += footer[i];
    }
    return ~sum == big_endian_32(footer, 64);
}

std::string base_name(std::string const& path)
{
    return path.substr(path.rfind('/') + 1);
}

// The layout's usable flag stays at its default of false; callers tell success from failure by
// that flag, not by an empty problem.
ImageLayout unusable(std::string problem)
{
    ImageLayout layout;
    layout.problem = std::move(problem);
    return layout;
}

// The sentence shows the full path, while the suggested command uses the bare file name. The
// format is the word qemu-img knows the kind by, which differs from the common name for a VHD
// ("vpc").
ImageLayout needs_conversion(std::string const& name, std::string const& what, std::string const& format)
{
    std::string const file = base_name(name);
    return unusable(name + " is " + what + ", which Quorvane cannot read. Convert it to a raw image first, for example with \"qemu-img convert -f "
        + format + " -O raw " + file + " " + file + ".img\", and point the drive at the new file.");
}

// What is in the first sector that makes the file a kind of image the layer
// does not read; nothing when it is none of those.
std::optional<ImageLayout> container_of(std::string const& name, Sector const& first)
{
    if (starts_with(first, 0, "QFI\xfb"))
        return needs_conversion(name, "a QEMU qcow2 image", "qcow2");
    if (starts_with(first, 0, "QED"))
        return needs_conversion(name, "a QEMU QED image", "qed");
    if (first[0x40] == 0x7f && first[0x41] == 0x10 && first[0x42] == 0xda && first[0x43] == 0xbe)
        return needs_conversion(name, "a VirtualBox VDI image", "vdi");
    if (starts_with(first, 0, "KDMV") || starts_with(first, 0, "# Disk DescriptorFile"))
        return needs_conversion(name, "a VMware VMDK image", "vmdk");
    // A fixed VHD carries this word in a footer behind the disk, so finding it in the first sector
    // means another kind of VHD.
    if (starts_with(first, 0, "conectix"))
        return needs_conversion(name, "a dynamic or differencing VHD image", "vpc");
    return std::nullopt;
}

// A libblkid probe over part of the file, freed on every way out.
class Probe {
public:
    // A failure to allocate or to attach the file leaves the probe null, so get() must be tested
    // before any other use.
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
    // Two owners of one libblkid probe would free it twice.
    Probe(Probe const&) = delete;
    Probe& operator=(Probe const&) = delete;
    blkid_probe get() const { return m_probe; }

    // Needs a probe that is not null. A value libblkid did not find comes back as an empty string.
    std::string value(char const* name) const
    {
        char const* data = nullptr;
        std::size_t length = 0;
        if (blkid_probe_lookup_value(m_probe, name, &data, &length) != 0 || data == nullptr)
            return {};
        // The length libblkid reports may count the closing zero byte, which strnlen keeps out of
        // the string.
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

// The probe sees just the given stretch, so a VHD footer or a neighbouring partition cannot affect
// the answer.
std::optional<FileSystem> file_system_at(int fd, std::uint64_t offset, std::uint64_t length)
{
    Probe probe(fd, offset, length);
    if (probe.get() == nullptr)
        return std::nullopt;
    blkid_probe_enable_partitions(probe.get(), 0);
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_VERSION);
    // Zero means one clear answer. Nothing found, an error and several conflicting signatures all
    // come back as no file system.
    if (blkid_do_safeprobe(probe.get()) != 0)
        return std::nullopt;
    return FileSystem { probe.value("TYPE"), probe.value("VERSION"), probe.value("LABEL"), probe.value("UUID") };
}

// "9397-5577" as the number DOS shows that way.
DWORD serial_of_uuid(std::string const& uuid)
{
    // Each hexadecimal digit pushes the earlier ones up by four bits and other characters are
    // passed over, so "9397-5577" becomes 0x93975577. Text with no digits gives 0.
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

ImageLayout fat_layout(FileSystem const& found, std::uint64_t offset, std::uint64_t length)
{
    ImageLayout layout;
    layout.usable = true;
    layout.offset = offset;
    layout.length = length;
    layout.version = found.version.empty() ? "FAT" : found.version;
    layout.label = found.label;
    layout.serial_number = serial_of_uuid(found.uuid);
    return layout;
}

// "an NTFS file system", for the kinds a Windows disk may hold, else as
// libblkid names it ("an ext4 file system").
std::string file_system_in_words(std::string const& type)
{
    static std::pair<char const*, char const*> const names[] = {
        { "ntfs", "an NTFS" }, { "exfat", "an exFAT" }, { "iso9660", "an ISO 9660 (CD)" }, { "udf", "a UDF" },
    };
    for (auto const& [blkid_name, words] : names) {
        if (type == blkid_name)
            return std::string(words) + " file system";
    }
    // The empty test must come first: strchr also finds the closing zero byte, which is what
    // type[0] is for an empty string. "ext4" gets "an", "btrfs" gets "a".
    bool const vowel = !type.empty() && std::strchr("aeiou", type[0]) != nullptr;
    return std::string(vowel ? "an " : "a ") + type + " file system";
}

// The MBR type bytes of FAT partitions, hidden ones included.
bool is_fat_partition_type(int type)
{
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x0b: case 0x0c: case 0x0e:
    case 0x11: case 0x14: case 0x16: case 0x1b: case 0x1c: case 0x1e:
        return true;
    default:
        return false;
    }
}

ImageLayout partitioned_layout(int fd, std::uint64_t disk_start, std::uint64_t disk_length, std::string const& name)
{
    Probe probe(fd, disk_start, disk_length);
    if (probe.get() == nullptr)
        return unusable(name + " cannot be read.");
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    blkid_partlist const partitions = blkid_probe_get_partitions(probe.get());
    blkid_parttable const table = partitions == nullptr ? nullptr : blkid_partlist_get_table(partitions);
    if (table == nullptr)
        return unusable(name + " holds neither a FAT file system nor a partition table. Quorvane reads FAT12, FAT16 and FAT32 disk images; for another file system, mount it and point the drive at the mount point.");
    std::string const table_type = blkid_parttable_get_type(table);
    if (table_type != "dos")
        return unusable(name + " has a " + table_type + " partition table, which DOS cannot read. Quorvane reads disks with an MBR partition table.");

    // DOS calls C: the active primary FAT partition, else the first primary
    // FAT partition.
    std::optional<int> chosen;
    int const count = blkid_partlist_numof_partitions(partitions);
    // The first pass accepts active partitions alone, the second any primary FAT one. With an
    // inactive FAT partition at index 0 and an active one at index 2, the first pass picks 2; with
    // none active, the second picks 0.
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
        for (int i = 0; i < count && !chosen; ++i) {
            blkid_partition const partition = blkid_partlist_get_partition(partitions, i);
            bool const active = (blkid_partition_get_flags(partition) & 0x80) != 0;
            if (blkid_partition_is_primary(partition) && is_fat_partition_type(blkid_partition_get_type(partition))
                && (pass == 1 || active))
                chosen = i;
        }
    }
    if (!chosen)
        return unusable(name + " has no primary FAT partition, which DOS would call C:. Quorvane reads FAT12, FAT16 and FAT32; for another file system, mount the partition and point the drive at the mount point.");

    blkid_partition const partition = blkid_partlist_get_partition(partitions, *chosen);
    // libblkid counts in units of 512 bytes, so a start of 2048 is byte 1048576. The widening
    // comes before the multiplication, so large disks do not overflow.
    auto const start = static_cast<std::uint64_t>(blkid_partition_get_start(partition)) * 512;
    auto const length = static_cast<std::uint64_t>(blkid_partition_get_size(partition)) * 512;
    if (start + length > disk_length)
        return unusable(name + " is cut short: its partition table says the disk is at least " + std::to_string(start + length)
            + " bytes long, but the image holds " + std::to_string(disk_length) + ". It may not have been copied in full.");
    // The type byte in the table is just a claim; the content decides whether the partition is
    // really FAT.
    auto const found = file_system_at(fd, disk_start + start, length);
    if (!found || found->type != "vfat")
        return unusable(name + ": its partition " + std::to_string(*chosen + 1) + " is marked FAT but holds "
            + (found ? file_system_in_words(found->type) : std::string("no file system")) + ".");
    return fat_layout(*found, disk_start + start, length);
}

}

ImageLayout probe_image(int fd, std::uint64_t size, std::string const& name)
{
    auto const first = read_sector(fd, 0);
    // The size test also guards the subtraction of 512 further down, which would wrap round for a
    // smaller file.
    if (size < 512 || !first)
        return unusable(name + " is too short to be a disk image.");
    if (auto const container = container_of(name, *first))
        return *container;

    // A fixed VHD is the raw disk with a footer behind it.
    std::uint64_t disk_length = size;
    // Both the word and a matching checksum are asked for, so a raw disk that happens to have the
    // word in its last sector keeps that sector.
    if (auto const last = read_sector(fd, size - 512); last && starts_with(*last, 0, "conectix") && vhd_footer_is_whole(*last)) {
        if (big_endian_32(*last, 60) != 2)
            return needs_conversion(name, "a dynamic or differencing VHD image", "vpc");
        disk_length = size - 512;
    }

    // The file system is tried before the partition table because a FAT boot sector ends in the
    // same two signature bytes as an MBR and could be taken for one.
    if (auto const found = file_system_at(fd, 0, disk_length)) {
        if (found->type == "vfat")
            return fat_layout(*found, 0, disk_length);
        return unusable(name + " holds " + file_system_in_words(found->type) + ". Quorvane reads FAT12, FAT16 and FAT32 disk images; for another file system, mount it and point the drive at the mount point.");
    }
    return partitioned_layout(fd, 0, disk_length, name);
}

}
