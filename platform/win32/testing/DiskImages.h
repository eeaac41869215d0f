// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - disk images made by the standard tools, for tests.
//
// mkfs.fat makes the file systems and sfdisk the partition tables; mcopy,
// mattrib and mdir (with "-i image@@offset", never the layer's own
// configuration) put files in and take them out again, and fsck.fat checks
// the file system, so that a test judges the layer by tools that do not
// share its code. Every program is run with an argument vector, never
// through a shell.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace win32::testing {

// Runs a program; gives its exit status, with what it wrote to its standard
// output and error in `output` when asked. It reads the file `input` as its
// standard input, or nothing.
int run_program(std::vector<std::string> const& arguments, std::string* output = nullptr, std::string const& input = {},
    std::string const& folder = {});

enum class ImageKind {
    // A 1.44 MB floppy: FAT12, no partition table.
    Floppy,
    // A hard disk with an MBR table, its active partition FAT16.
    PartitionedFat16,
    // A hard disk with an MBR table, its first partition FAT32.
    PartitionedFat32,
    // The FAT16 disk followed by a fixed VHD footer.
    FixedVhd,
    // A 4 GB hard disk, sparse, its one partition FAT32 with 4 KB clusters,
    // as an emulator's disk of a Windows 98 machine.
    LargeFat32,
    // A sparse hard disk whose first partition, of 4 GiB, is not FAT (a
    // recovery partition), and whose second, active, is FAT16: the FAT file
    // system starts beyond 4 GiB.
    FatBeyond4GiB,
};

char const* name_of(ImageKind kind);

class DiskImage {
public:
    // Makes an image of `kind` at `path` with the volume label `label`.
    DiskImage(std::string path, ImageKind kind, std::string const& label = "QUORVANE");
    // A copy of `model` at `path`, written sparse: only up to the model's
    // last byte that is not zero, so that a large empty disk copies fast.
    DiskImage(DiskImage const& model, std::string path);

    std::string const& path() const { return m_path; }
    // The same disk where another file already holds it (a raw view of a
    // container image, a raw copy of one): nothing is made or copied.
    static DiskImage seen_at(DiskImage const& model, std::string path);

    // Where its FAT file system starts, in bytes.
    std::uint64_t offset() const { return m_offset; }

    // Puts bytes at a path inside ("windows/logow.sys"), making its folders.
    void write_file(std::string const& inside, std::string const& bytes) const;
    // Copies the host folder's files into a folder inside, in one go.
    void copy_folder_in(std::string const& host_folder, std::string const& inside) const;
    void make_folder(std::string const& inside) const;
    // Sets FAT attributes: "+r", "+h", "-r", ...
    void set_attribute(std::string const& inside, std::string const& change) const;
    // The bytes of a file inside, copied out with mcopy; fails the calling
    // test when there is none.
    std::string read_file(std::string const& inside) const;
    // Whether the entry is there, its name found without regard to case.
    bool exists(std::string const& inside) const;
    // Every file inside, by path from the root, with its bytes: copied out
    // with one mcopy, for tests that look at the whole drive often.
    std::map<std::string, std::string> files() const;
    // Every entry inside, by path from the root ("windows/logow.sys"), with
    // its attribute letters as mattrib shows them and 'D' for a folder.
    std::map<std::string, std::string> entries() const;
    // What "fsck.fat -n" says of the file system, with its exit status
    // first: "0" and nothing else when it finds nothing wrong.
    std::string check() const;
    // The whole file, to tell that nothing changed.
    std::string bytes() const;

private:
    DiskImage() = default;
    std::string image_argument() const;

    std::string m_path;
    std::uint64_t m_offset = 0;
    std::uint64_t m_length = 0;
};

// Writes `length` bytes of `from` starting at `offset` into a new file
// `to`, leaving holes where `from` has them.
void copy_sparse(std::string const& from, std::uint64_t offset, std::uint64_t length, std::string const& to);

// The bytes of a host file, and writing one.
std::string read_host_file(std::string const& path);
void write_host_file(std::string const& path, std::string const& bytes);

}
