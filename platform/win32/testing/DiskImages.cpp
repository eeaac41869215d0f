// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - making and reading disk images for tests.
#include "platform/win32/testing/DiskImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// Makes FAT disk images by running sfdisk and mkfs.fat, then fills, lists, reads and checks them
// with mtools and fsck.fat. A DiskImage holds little more than a path and the byte offset and
// length of its file system; the contents are read from the file again on each call. Programs are
// started through run_program, and one that fails becomes a non-fatal gtest failure, so the
// calling test goes on. Scratch files are named after the image with a suffix (".in", ".out",
// ".files", ".fs", ".sfdisk"), so two operations must not run on one image at the same time.
extern char** environ;

namespace win32::testing {

namespace {

// Byte 1048576, which is sector 2048: the sfdisk scripts below spell the same start as
// "start=2048", so the two must change together.
constexpr std::uint64_t partition_start = 2048 * 512;

void truncate_to(std::string const& path, std::uint64_t size)
{
    std::filesystem::resize_file(path, size);
}

// A VHD footer for a fixed disk of `size` bytes: the cookie, the disk type
// 2 and the checksum are what readers look at.
std::string fixed_vhd_footer(std::uint64_t size)
{
    // Starts as zeros, which the checksum relies on: fields that are not set add nothing to it.
    std::array<unsigned char, 512> footer {};
    // Stores big-endian, highest byte first: 0x00010000 becomes the bytes 00 01 00 00.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            footer[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    auto put64 = [&](std::size_t at, std::uint64_t value) {
        put32(at, static_cast<std::uint32_t>(value >> 32));
        put32(at + 4, static_cast<std::uint32_t>(value));
    };
    std::memcpy(footer.data(), "conectix", 8);
    put32(8, 2); // features
    put32(12, 0x00010000); // format version
    put64(16, ~std::uint64_t { 0 }); // no dynamic header
    std::memcpy(footer.data() + 28, "qvtt", 4);
    put64(40, size);
    put64(48, size);
    // The disk's geometry: cylinders, then 16 heads and 63 sectors a track, with the cylinders
    // rounded down. The 17 MiB disk of FixedVhd has 34816 sectors, which gives 34 cylinders and
    // the value 0x0022103F.
    put32(56, (static_cast<std::uint32_t>(size / 512 / 16 / 63) << 16) | (16 << 8) | 63);
    put32(60, 2); // fixed disk
    std::uint32_t sum = 0;
    for (unsigned char byte : footer)
        sum += byte;
    // The complement of the sum of all the bytes, taken while the checksum's own four bytes are
    // still zero. It has to be the last field written, since a later change to the footer would
    // make it wrong.
    put32(64, ~sum);
    return std::string(reinterpret_cast<char const*>(footer.data()), footer.size());
}

// "::/" and a path, as mtools takes it: an existing entry is matched as a
// pattern, so a '[' of a name is given as "[[]"; a name to make is taken as
// it is after its folders.
std::string existing(std::string const& inside)
{
    // "a[1].txt" becomes "::/a[[]1].txt", a pattern that matches just that name.
    std::string argument = "::/";
    for (char c : inside)
        argument += c == '[' ? std::string("[[]") : std::string(1, c);
    return argument;
}

std::string to_make(std::string const& inside)
{
    std::size_t const slash = inside.rfind('/');
    if (slash == std::string::npos)
        return "::/" + inside;
    // Only the folders are escaped, as they exist already: "d[1]/n[2]" becomes "::/d[[]1]/n[2]".
    return existing(inside.substr(0, slash + 1)) + inside.substr(slash + 1);
}

// Reports the whole command line and what the program printed, then returns normally: callers go
// on after a failure.
void expect_ran(std::vector<std::string> const& arguments)
{
    std::string output;
    int const status = run_program(arguments, &output);
    if (status != 0) {
        std::string line;
        for (auto const& argument : arguments)
            line += argument + " ";
        ADD_FAILURE() << line << "gave " << status << ": " << output;
    }
}

}

// Runs a program found through PATH and waits for it to end. `input` is the path of a file to use
// as standard input, not the text itself; when empty, /dev/null is used. Returns the exit status,
// or -1 when the program could not be started or did not exit by itself, as when a signal ended
// it. `output`, which may be null, gets standard output and standard error together.
int run_program(std::vector<std::string> const& arguments, std::string* output, std::string const& input,
    std::string const& folder)
{
    // A file in memory rather than a pipe: the program can print any amount while nobody reads, so
    // waiting for it to end first cannot deadlock.
    int const capture = ::memfd_create("quorvane-test-output", MFD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added: the input is opened before the change of
    // folder, so a relative `input` is relative to the caller's folder and not to `folder`.
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    // The duplicates do not inherit close-on-exec, so they stay open in the program while
    // `capture` itself is closed there. Both share one file offset, so output and errors follow
    // each other instead of overwriting.
    posix_spawn_file_actions_adddup2(&actions, capture, 1);
    posix_spawn_file_actions_adddup2(&actions, capture, 2);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The list must end with a null pointer. The others point into `arguments`, which outlives the
    // call.
    argv.push_back(nullptr);
    pid_t child = -1;
    int const spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) {
        // A signal that arrives in this process can interrupt the wait; the child still has to be
        // collected, so it is tried again.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (output != nullptr) {
        // The program's writes moved the offset it shares with `capture` to the end, so reading
        // has to go back to the start first.
        output->clear();
        ::lseek(capture, 0, SEEK_SET);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(capture, buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(capture);
    return spawned == 0 ? status : -1;
}

char const* name_of(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Floppy: return "Floppy";
    case ImageKind::PartitionedFat16: return "PartitionedFat16";
    case ImageKind::PartitionedFat32: return "PartitionedFat32";
    case ImageKind::FixedVhd: return "FixedVhd";
    case ImageKind::LargeFat32: return "LargeFat32";
    case ImageKind::FatBeyond4GiB: return "FatBeyond4GiB";
    }
    return "?";
}

DiskImage::DiskImage(std::string path, ImageKind kind, std::string const& label)
    : m_path(std::move(path))
{
    // mkfs.fat -C refuses to create a file that is already there.
    std::filesystem::remove(m_path);
    if (kind == ImageKind::Floppy) {
        expect_ran({ "mkfs.fat", "-C", "-F", "12", "-n", label, m_path, "1440" });
        // A floppy has no partition table: the file system is the whole file, 1440 blocks of 1024
        // bytes, and the offset is not set here.
        m_length = 1440 * 1024;
        return;
    }
    // FAT32 needs 65525 clusters at the least: 40 MB of one-sector clusters.
    bool const large = kind == ImageKind::LargeFat32;
    bool const fat32 = kind == ImageKind::PartitionedFat32 || large;
    std::uint64_t const partition_length
        = large ? std::uint64_t { 4 } << 30 : (fat32 ? 40 : 16) * std::uint64_t { 1024 * 1024 };
    // A partition of another kind before the FAT one, when asked for.
    std::uint64_t const other_sectors = kind == ImageKind::FatBeyond4GiB ? (std::uint64_t { 4 } << 30) / 512 : 0;
    // For FatBeyond4GiB this is 2048 + 8388608 = sector 8390656, byte 4296015872, which no longer
    // fits in 32 bits. For the other partitioned kinds it is 2048.
    std::uint64_t const fat_start_sector = partition_start / 512 + other_sectors;
    std::uint64_t const disk_length = fat_start_sector * 512 + partition_length;
    { std::ofstream create(m_path, std::ios::binary); }
    // Growing the empty file leaves a hole, so even the 4 GiB disks take little room on a host
    // file system with sparse files.
    truncate_to(m_path, disk_length);
    // The last partition is given no size, so sfdisk lets it run to the end of the disk, which was
    // sized to end there.
    std::string table = fat32 ? "start=2048, type=c\n" : "start=2048, type=6, bootable\n";
    if (other_sectors != 0)
        table = "start=2048, size=" + std::to_string(other_sectors) + ", type=83\nstart=" + std::to_string(fat_start_sector)
            + ", type=6, bootable\n";
    std::string const script = m_path + ".sfdisk";
    write_host_file(script, table);
    std::string output;
    EXPECT_EQ(run_program({ "sfdisk", "--no-reread", "--no-tell-kernel", "-q", m_path }, &output, script), 0) << output;
    std::filesystem::remove(script);
    std::string const start_sector = std::to_string(fat_start_sector);
    // Both numbers are in sectors: --offset is where mkfs.fat writes in the file, and -h records
    // in the boot sector how many sectors lie before the partition.
    std::vector<std::string> format
        = { "mkfs.fat", "-F", fat32 ? "32" : "16", "-n", label, "--offset", start_sector, "-h", start_sector };
    if (fat32) {
        format.push_back("-s");
        // Sectors in a cluster: 40 MiB in single sectors gives 81920 clusters, enough for FAT32,
        // and 4 GiB in clusters of 8 gives 1048576.
        format.push_back(large ? "8" : "1");
    }
    format.push_back(m_path);
    // The size is given in blocks of 1024 bytes, 16384 for a 16 MiB partition.
    format.push_back(std::to_string(partition_length / 1024));
    expect_ran(format);
    m_offset = fat_start_sector * 512;
    m_length = partition_length;
    if (kind == ImageKind::FixedVhd) {
        // The footer follows the disk, so it moves neither the partition nor its offset; the file
        // is 512 bytes longer than the size the footer states.
        std::ofstream out(m_path, std::ios::binary | std::ios::app);
        out << fixed_vhd_footer(disk_length);
    }
}

// Takes only the layout from `model` and does not touch the file, so `path` need not exist yet:
// RawView calls this before its daemon shows the disk there.
DiskImage DiskImage::seen_at(DiskImage const& model, std::string path)
{
    DiskImage seen;
    seen.m_path = std::move(path);
    seen.m_offset = model.m_offset;
    seen.m_length = model.m_length;
    return seen;
}

DiskImage::DiskImage(DiskImage const& model, std::string path)
    : m_path(std::move(path))
    , m_offset(model.m_offset)
    , m_length(model.m_length)
{
    // Copies by the size of the file and not by m_length, so the partition table and a VHD footer
    // come along.
    copy_sparse(model.m_path, 0, std::filesystem::file_size(model.m_path), m_path);
}

// Copies `length` bytes from `offset` to the start of a new file and keeps the holes. With an
// offset of 1048576, the byte at 1048576 lands at 0.
void copy_sparse(std::string const& from, std::uint64_t offset, std::uint64_t length, std::string const& to)
{
    int const in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int const out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string block(64 * 1024, '\0');
    auto const end = static_cast<off_t>(offset + length);
    // Only the parts of the file that hold data are read: a fresh disk is
    // mostly holes.
    off_t data = in >= 0 ? ::lseek(in, static_cast<off_t>(offset), SEEK_DATA) : -1;
    while (out >= 0 && data >= 0 && data < end) {
        // The end of a file counts as a hole, so the last run of data has an end too; it is cut at
        // `end` so that nothing past the range is copied.
        off_t const hole = std::min(::lseek(in, data, SEEK_HOLE), end);
        for (off_t at = data; at < hole;) {
            auto const want = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(block.size()), hole - at));
            ssize_t const got = ::pread(in, block.data(), want, at);
            if (got <= 0)
                break;
            if (::pwrite(out, block.data(), static_cast<std::size_t>(got), at - static_cast<off_t>(offset)) != got)
                ADD_FAILURE() << "cannot write " << to;
            at += got;
        }
        // Gives -1 when no data follow, which ends the loop.
        data = ::lseek(in, hole, SEEK_DATA);
    }
    // The loop writes nothing for holes, so a range that ends in one would leave the file too
    // short without this.
    if (out >= 0 && ::ftruncate(out, static_cast<off_t>(length)) != 0)
        ADD_FAILURE() << "cannot size " << to;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
}

std::string DiskImage::image_argument() const
{
    // mtools takes "file@@offset" with the offset in bytes, such as "disk.img@@1048576".
    return m_path + "@@" + std::to_string(m_offset);
}

void DiskImage::write_file(std::string const& inside, std::string const& bytes) const
{
    std::size_t slash = 0;
    // Makes missing folders from the top down: for "a/b/c.txt" it looks at "a", then "a/b".
    while ((slash = inside.find('/', slash + 1)) != std::string::npos) {
        if (!exists(inside.substr(0, slash)))
            make_folder(inside.substr(0, slash));
    }
    std::string const source = m_path + ".in";
    write_host_file(source, bytes);
    expect_ran({ "mcopy", "-o", "-i", image_argument(), source, to_make(inside) });
    std::filesystem::remove(source);
}

void DiskImage::copy_folder_in(std::string const& host_folder, std::string const& inside) const
{
    // mcopy needs a folder that exists as the target when it is given several sources.
    if (!exists(inside))
        make_folder(inside);
    std::vector<std::string> arguments = { "mcopy", "-o", "-i", image_argument() };
    for (auto const& entry : std::filesystem::directory_iterator(host_folder))
        arguments.push_back(entry.path().string());
    arguments.push_back(existing(inside));
    expect_ran(arguments);
}

// Makes missing parents first by calling itself. It does not check whether the folder itself
// exists; the callers here ask exists() before.
void DiskImage::make_folder(std::string const& inside) const
{
    std::size_t const slash = inside.rfind('/');
    if (slash != std::string::npos && !exists(inside.substr(0, slash)))
        make_folder(inside.substr(0, slash));
    expect_ran({ "mmd", "-i", image_argument(), to_make(inside) });
}

// `change` goes to mattrib as one argument, such as "+h".
void DiskImage::set_attribute(std::string const& inside, std::string const& change) const
{
    expect_ran({ "mattrib", "-i", image_argument(), change, existing(inside) });
}

std::string DiskImage::read_file(std::string const& inside) const
{
    std::string const target = m_path + ".out";
    // A file left from before must not be taken for the result.
    std::filesystem::remove(target);
    std::string output;
    if (run_program({ "mcopy", "-n", "-i", image_argument(), existing(inside), target }, &output) != 0) {
        ADD_FAILURE() << "mcopy cannot copy " << inside << " out of " << m_path << ": " << output;
        return {};
    }
    std::string const bytes = read_host_file(target);
    std::filesystem::remove(target);
    return bytes;
}

bool DiskImage::exists(std::string const& inside) const
{
    // FAT finds a name without regard to case: a file made as "LOGO.SYS"
    // is there when asked for as "logo.sys".
    auto const folded = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::string const wanted = folded(inside);
    // Compares whole paths, of files and folders alike, and lists the entire disk each time, which
    // costs two program runs.
    for (auto const& [path, letters] : entries()) {
        if (folded(path) == wanted)
            return true;
    }
    return false;
}

// Copies the whole drive to a host folder and reads it back, keyed by path relative to the root
// with '/' between names. Folders appear only as part of their files' paths.
std::map<std::string, std::string> DiskImage::files() const
{
    std::string const target = m_path + ".files";
    std::filesystem::remove_all(target);
    std::filesystem::create_directory(target);
    std::string output;
    // An empty drive has nothing to match "*", which mcopy reports.
    if (run_program({ "mcopy", "-s", "-n", "-i", image_argument(), "::/*", target + "/" }, &output) != 0
        && !output.empty() && output.find("not found") == std::string::npos)
        ADD_FAILURE() << "mcopy cannot copy the files out of " << m_path << ": " << output;
    std::map<std::string, std::string> found;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(target)) {
        if (entry.is_regular_file())
            found[std::filesystem::relative(entry.path(), target).string()] = read_host_file(entry.path().string());
    }
    std::filesystem::remove_all(target);
    return found;
}

// Maps each path to its attribute letters, with 'D' added last for a folder. It takes two
// listings, and mattrib's must come first because the second only marks paths already found.
std::map<std::string, std::string> DiskImage::entries() const
{
    std::map<std::string, std::string> found;
    std::string output;
    // Folders are listed by "mdir -/ -b" with a trailing separator; mattrib
    // gives every entry's attribute letters.
    run_program({ "mattrib", "-/", "-i", image_argument(), "::/" }, &output);
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string const line = output.substr(start, end - start);
        start = end + 1;
        // Finds the second colon of "::/". In "A ::/LOGO.SYS" that is position 3: the path starts
        // at 5, and the first two characters hold the letters, which leaves "A" once spaces are
        // dropped.
        std::size_t const drive = line.find(":/");
        if (drive == std::string::npos)
            continue;
        std::string const path = line.substr(drive + 2);
        std::string const name = path.substr(path.rfind('/') + 1);
        if (path.empty() || name == "." || name == "..")
            continue;
        std::string letters;
        for (char c : line.substr(0, drive - 1)) {
            if (c != ' ')
                letters += c;
        }
        found[path] = letters;
    }
    // run_program clears `output` first, so the lines of the first listing do not come back here.
    run_program({ "mdir", "-/", "-b", "-a", "-i", image_argument(), "::/" }, &output);
    start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        std::size_t const drive = line.find(":/");
        if (drive == std::string::npos || line.back() != '/')
            continue;
        line.pop_back();
        std::string const path = line.substr(drive + 2);
        if (found.contains(path))
            found[path] += 'D';
    }
    return found;
}

std::string DiskImage::check() const
{
    // fsck.fat checks a whole file: the file system is copied out of the
    // disk into one of its own first.
    std::string const alone = m_path + ".fs";
    // Only the file system's own range is copied, so other partitions and a VHD footer stay out of
    // the check.
    copy_sparse(m_path, m_offset, m_length, alone);
    std::string output;
    int const status = run_program({ "fsck.fat", "-n", alone }, &output);
    std::filesystem::remove(alone);
    if (status == 0)
        return "0";
    return std::to_string(status) + " " + output;
}

// The whole file, with the partition table and any footer. Holes are read as zeros, so a 4 GiB
// disk takes that much memory.
std::string DiskImage::bytes() const
{
    return read_host_file(m_path);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_host_file(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is closed on return, so a program started next sees all
// the bytes.
void write_host_file(std::string const& path, std::string const& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}
