// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/volumes/ImageRefusal.h"

#include <cstring>
#include <utility>

namespace win32 {

namespace {

// Turns the findings about a refused disk image into the sentences shown to the user.
// refusal_message() picks the wording by the reason and fills in the fields that reason uses,
// while file_system_in_words() makes phrases such as "an NTFS file system" that fit where a
// message says what an image holds. Nothing is kept between calls.
std::string base_name(std::string const& path)
{
    // Without a '/', rfind() gives npos and npos + 1 wraps to 0, so the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

constexpr char const* reads_fat
    = "Quorvane reads FAT12, FAT16 and FAT32 disk images; for another file system, mount it and point the drive at the mount point.";

}

std::string file_system_in_words(std::string const& type)
{
    // These carry their own article because the first-letter rule below would get some wrong:
    // "ntfs" would become "a", "udf" would become "an".
    static std::pair<char const*, char const*> const names[] = {
        { "ntfs", "an NTFS" }, { "exfat", "an exFAT" }, { "iso9660", "an ISO 9660 (CD)" }, { "udf", "a UDF" },
    };
    for (auto const& [blkid_name, words] : names) {
        if (type == blkid_name)
            return std::string(words) + " file system";
    }
    // The empty check must come first: strchr() also finds the terminating '\0', so an empty type
    // would count as a vowel. "ext4" gives "an", "btrfs" gives "a".
    bool const vowel = !type.empty() && std::strchr("aeiou", type[0]) != nullptr;
    return std::string(vowel ? "an " : "a ") + type + " file system";
}

std::string refusal_message(std::string const& image_path, ImageRefusal const& refusal)
{
    // Messages name the image by its full path; only the example command under Container shortens
    // it.
    std::string const& name = image_path;
    using Reason = ImageRefusal::Reason;
    switch (refusal.reason) {
    case Reason::None:
        return {};
    case Reason::Unreadable:
        return name + " cannot be read.";
    case Reason::TooShort:
        return name + " is too short to be a disk image.";
    case Reason::Container: {
        // For /d/x.qcow2 with format "qcow2" the command reads "qemu-img convert -f qcow2 -O raw
        // x.qcow2 x.qcow2.img"; adding to the full name keeps the target apart from the source.
        std::string const file = base_name(name);
        std::string const convert = "Convert it to a raw image first, for example with \"qemu-img convert -f "
            + refusal.format + " -O raw " + file + " " + file + ".img\", and point the drive at the new file.";
        // A filled `detail` means the format could be read through QEMU but not here, so the
        // obstacle is told before the way out.
        if (!refusal.detail.empty()) {
            return name + " is " + refusal.what
                + ". Quorvane reads such an image through QEMU's storage daemon and FUSE, which cannot be used here: "
                + refusal.detail + ". " + convert;
        }
        return name + " is " + refusal.what + ", which Quorvane cannot read. " + convert;
    }
    case Reason::QemuCannotOpen:
        return name + " is " + refusal.what + ", but QEMU cannot open it: " + refusal.detail;
    case Reason::MissingBackingFile:
        return name + " is " + refusal.what + " that holds only the changes to its backing file " + refusal.detail
            + ", which cannot be read (" + refusal.cause
            + "). Put the backing file back where the image names it, or point the drive at an image that holds the whole disk.";
    // Only `format` is filled in, for both source and copy; the words in capitals are for the user
    // to replace. The id sec0 must be the same in both places, as it ties the passphrase to the
    // image.
    case Reason::Encrypted:
        return name + " is " + refusal.what
            + " that is encrypted, and Quorvane has no way to give QEMU its passphrase. Make an unencrypted copy, for example with \"qemu-img convert --object secret,id=sec0,file=PASSPHRASE-FILE --image-opts driver="
            + refusal.format + ",file.filename=IMAGE,encrypt.key-secret=sec0 -O " + refusal.format
            + " COPY\", and point the drive at the copy.";
    case Reason::NotOpenedByQemu:
        return name + " is " + refusal.what
            + ", which QEMU does not open, so Quorvane cannot read it. Merge it into its parent disk in the program that made it, and point the drive at the merged disk.";
    case Reason::OtherFileSystem:
        return name + " holds " + refusal.what + ". " + reads_fat;
    case Reason::NothingKnown:
        return name + " holds neither a FAT file system nor a partition table. " + reads_fat;
    case Reason::OtherPartitionTable:
        return name + " has a " + refusal.what
            + " partition table, which DOS cannot read. Quorvane reads disks with an MBR partition table.";
    // `partition` is used only when `what` is filled; otherwise the message names no partition.
    case Reason::NoFatPartition:
        return name + " has no primary FAT partition, which DOS would call C:"
            + (refusal.what.empty() ? std::string()
                                    : ": its partition " + std::to_string(refusal.partition) + " holds " + refusal.what)
            + ". Quorvane reads FAT12, FAT16 and FAT32; for another file system, mount the partition and point the drive at the mount point.";
    case Reason::PartitionHoldsOther:
        return name + ": its partition " + std::to_string(refusal.partition) + " is marked FAT but holds " + refusal.what
            + ".";
    // The table gives only a lower bound, hence "at least"; the file system below states its exact
    // length.
    case Reason::CutShortByTable:
        return name + " is cut short: its partition table says the disk is at least " + std::to_string(refusal.needed)
            + " bytes long, but the image holds " + std::to_string(refusal.held)
            + ". It may not have been copied in full.";
    case Reason::CutShortByFileSystem:
        return name + " is cut short: its file system is " + std::to_string(refusal.needed)
            + " bytes long, but the image holds " + std::to_string(refusal.held)
            + " of them. It may not have been copied in full.";
    case Reason::FatUnreadable:
        return "mtools cannot read the FAT file system in " + name + ": " + refusal.what;
    }
    // Reached only by a value that is none of the enumerators, since each case above returns.
    return {};
}

}
