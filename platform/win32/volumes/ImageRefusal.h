// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - why a disk image cannot be a drive, and the one place that
// words it for the user.
//
// The kinds of block source and of file system each say what they found
// in an image they do not take; the message shown for it is made here,
// once, so that every refusal reads alike and names the way out.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace win32 {

struct ImageRefusal {
    enum class Reason {
        None,
        // The file cannot be opened or read.
        Unreadable,
        // Shorter than one sector.
        TooShort,
        // A container format read by another program: `what` names it ("a
        // QEMU qcow2 image"), `format` is qemu-img's name for it, and
        // `detail` says why QEMU cannot show it here ("/dev/fuse is
        // missing"), when that is the reason.
        Container,
        // A container QEMU was asked to open and did not: `detail` is what
        // it said.
        QemuCannotOpen,
        // A container over a backing file that cannot be read: `what` names
        // the container, `detail` is the backing file's path and `cause`
        // the system's reason ("No such file or directory").
        MissingBackingFile,
        // An encrypted container, which QEMU opens only with its
        // passphrase: `what` names it, `format` is qemu-img's name for it.
        Encrypted,
        // A container QEMU does not open at all: `what` names it.
        NotOpenedByQemu,
        // A file system other than FAT with no partition table: `what`.
        OtherFileSystem,
        // Neither a file system nor a partition table.
        NothingKnown,
        // A partition table other than MBR: `what` is its type ("gpt").
        OtherPartitionTable,
        // An MBR disk with no primary FAT partition; `what` is the file
        // system its partition `partition` holds, when one is known.
        NoFatPartition,
        // Partition `partition` is marked FAT but holds `what`.
        PartitionHoldsOther,
        // The partition table, or the file system, says the disk is at
        // least `needed` bytes, and the image holds `held`.
        CutShortByTable,
        CutShortByFileSystem,
        // The FAT file system cannot be read: `what` is what mtools said.
        FatUnreadable,
    };
    ImageRefusal() = default;
    ImageRefusal(Reason reason_given, std::string what_given = {}, std::string format_given = {})
        : reason(reason_given)
        , what(std::move(what_given))
        , format(std::move(format_given))
    {
    }

    Reason reason = Reason::None;
    std::string what;
    std::string format;
    std::string detail;
    std::string cause;
    int partition = 0;
    std::uint64_t needed = 0;
    std::uint64_t held = 0;
};

// The sentences (UTF-8) that tell the user why the image at `image_path`
// is no drive and what to do; empty for Reason::None.
std::string refusal_message(std::string const& image_path, ImageRefusal const& refusal);

// "an NTFS file system", for the kinds a Windows disk may hold, else as
// libblkid names it ("an ext4 file system").
std::string file_system_in_words(std::string const& type);

}
