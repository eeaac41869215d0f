// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - drives that are disk images: each kind the layer reads, the
// kinds it refuses with a message, and images another program holds.
#include "platform/win32/Windows.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/ContainerImages.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/ReadThroughLayer.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/Failure.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using win32::TempDrives;
using win32::testing::read_through_layer;
using win32::testing::DiskImage;
using win32::testing::ImageKind;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

class EveryImageKind : public ::testing::TestWithParam<ImageKind> {
};

TEST_P(EveryImageKind, IsAFixedDriveWithItsLabelAndItsFiles)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", GetParam(), "WIN98 DISK");
    image.write_file("windows/logow.sys", "SHUTTING");
    image.write_file("Program Files/Long Mixed Name.bmp", "LONG");
    drives.map_image(image.path());

    EXPECT_EQ(GetDriveTypeA("c:\\"), DRIVE_FIXED);
    std::array<char, MAX_PATH> label {};
    std::array<char, MAX_PATH> file_system {};
    ASSERT_TRUE(GetVolumeInformationA("c:\\", label.data(), MAX_PATH, nullptr, nullptr, nullptr, file_system.data(), MAX_PATH));
    EXPECT_STREQ(label.data(), "WIN98 DISK");
    EXPECT_STREQ(file_system.data(), GetParam() == ImageKind::PartitionedFat32 ? "FAT32" : "FAT");

    // Names are found without regard to case and listed as they are spelt.
    EXPECT_EQ(read_through_layer("C:\\WINDOWS\\LOGOW.SYS"), "SHUTTING");
    EXPECT_EQ(read_through_layer("c:\\program files\\LONG MIXED NAME.BMP"), "LONG");
    WIN32_FIND_DATAA found {};
    HANDLE const find = FindFirstFileA("c:\\PROGRAM FILES\\*.bmp", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "Long Mixed Name.bmp");
    EXPECT_EQ(found.nFileSizeLow, 4u);
    FindClose(find);

    // A copy out to the host, and one in, byte for byte.
    EXPECT_TRUE(CopyFileA("c:\\windows\\logow.sys", "d:\\saved.sys", FALSE));
    EXPECT_EQ(TempDrives::read_file(drives.host_path('d', "saved.sys")), "SHUTTING");
    TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW LOGO");
    EXPECT_TRUE(CopyFileA("d:\\new.bmp", "C:\\Windows\\LOGOW.SYS", FALSE));
    EXPECT_EQ(image.read_file("windows/logow.sys"), "NEW LOGO");
    EXPECT_EQ(image.check(), "0");
}

INSTANTIATE_TEST_SUITE_P(Images, EveryImageKind,
    ::testing::Values(ImageKind::Floppy, ImageKind::PartitionedFat16, ImageKind::PartitionedFat32, ImageKind::FixedVhd,
        ImageKind::FatBeyond4GiB),
    [](::testing::TestParamInfo<ImageKind> const& param) { return win32::testing::name_of(param.param); });

// Windows-1252 names at the boundary, UTF-16 long names in the image: a
// name made through the layer reads back the same and is the same
// character in the image.
TEST(ImageDrive, NamesCrossInTheCodePage)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::PartitionedFat32);
    image.make_folder("windows");
    drives.map_image(image.path());

    char const name[] = "c:\\windows\\\xDCn\xEF" "code na\xEF" "ve \x80.bmp";
    HANDLE const file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "BM", 2, &written, nullptr));
    EXPECT_TRUE(CloseHandle(file));

    EXPECT_EQ(image.read_file("windows/\xC3\x9Cn\xC3\xAF" "code na\xC3\xAF" "ve \xE2\x82\xAC.bmp"), "BM");
    WIN32_FIND_DATAA found {};
    HANDLE const find = FindFirstFileA("c:\\windows\\*.bmp", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, name + std::strlen("c:\\windows\\"));
    FindClose(find);
    // Without regard to case in the code page's letters too.
    EXPECT_EQ(read_through_layer("C:\\WINDOWS\\\xDCN\xCF" "CODE NA\xCF" "VE \x80.BMP"), "BM");
    EXPECT_EQ(image.check(), "0");
}

// A 4 GB disk with thousands of files in c:\windows: the logos are found,
// read and replaced, the folder lists whole, and the work is on the folders
// it touches (a read of the whole image would take many seconds here).
TEST(ImageDrive, LargeDiskWithThousandsOfFilesInTheWindowsFolder)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/large.img", ImageKind::LargeFat32);
    std::string const many = drives.base() + "/many";
    std::filesystem::create_directories(many);
    for (int i = 0; i < 3000; ++i)
        win32::testing::write_host_file(many + "/file" + std::to_string(i) + ".dll", std::to_string(i));
    win32::testing::write_host_file(many + "/logow.sys", "SHUTTING");
    image.copy_folder_in(many, "windows");
    drives.map_image(image.path());

    EXPECT_EQ(read_through_layer("C:\\WINDOWS\\LOGOW.SYS"), "SHUTTING");
    EXPECT_EQ(read_through_layer("c:\\windows\\FILE2999.DLL"), "2999");
    WIN32_FIND_DATAA found {};
    HANDLE const find = FindFirstFileA("c:\\windows\\*.*", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int listed = 1;
    while (FindNextFileA(find, &found))
        ++listed;
    FindClose(find);
    EXPECT_EQ(listed, 3001 + 2) << "the files, with . and ..";
    TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW LOGO");
    EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\windows\\logow.sys", FALSE));
    EXPECT_EQ(image.read_file("windows/logow.sys"), "NEW LOGO");
    EXPECT_EQ(image.read_file("windows/file1234.dll"), "1234");
}

// A file written through a handle reaches the image whole when the handle
// is closed, under a temporary name first: nothing else is left beside it.
TEST(ImageDrive, WritesThroughAHandleLeaveOnlyTheFile)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::PartitionedFat16);
    image.write_file("logo.sys", "OLD");
    drives.map_image(image.path());

    HANDLE const file = CreateFileA("c:\\LOGO.SYS", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "NEW ", 4, &written, nullptr));
    EXPECT_TRUE(WriteFile(file, "LOGO", 4, &written, nullptr));
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_EQ(image.read_file("logo.sys"), "NEW LOGO");
    EXPECT_TRUE(WriteFile(file, "!", 1, &written, nullptr));
    EXPECT_TRUE(CloseHandle(file));

    EXPECT_EQ(image.read_file("logo.sys"), "NEW LOGO!");
    std::map<std::string, std::string> const entries = image.entries();
    EXPECT_EQ(entries.size(), 1u) << "beside logo.sys: " << (entries.size() > 1 ? std::next(entries.begin())->first : "");
    EXPECT_TRUE(entries.contains("logo.sys"));
    EXPECT_EQ(image.check(), "0");
}

// Names with brackets, which the mtools programs would take for patterns,
// are names like any other.
TEST(ImageDrive, NamesWithBracketsAreNamesLikeAnyOther)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::Floppy);
    image.write_file("[old]/a[1].bmp", "OLD");
    image.write_file("[old]/a1.bmp", "DECOY");
    TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
    drives.map_image(image.path());

    EXPECT_EQ(read_through_layer("c:\\[OLD]\\A[1].BMP"), "OLD");
    EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\[old]\\a[1].bmp", FALSE));
    EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\[old]\\b[2].bmp", FALSE));
    EXPECT_TRUE(CreateDirectoryA("c:\\[old]\\[sub]", nullptr));
    EXPECT_TRUE(MoveFileA("c:\\[old]\\b[2].bmp", "c:\\[old]\\[sub]\\c[3].bmp"));
    EXPECT_TRUE(SetFileAttributesA("c:\\[old]\\a[1].bmp", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(SetFileAttributesA("c:\\[old]\\a[1].bmp", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(image.read_file("[old]/a[1].bmp"), "NEW");
    EXPECT_EQ(image.read_file("[old]/a1.bmp"), "DECOY");
    EXPECT_EQ(image.read_file("[old]/[sub]/c[3].bmp"), "NEW");
    EXPECT_TRUE(DeleteFileA("c:\\[old]\\[sub]\\c[3].bmp"));
    EXPECT_TRUE(RemoveDirectoryA("c:\\[old]\\[sub]"));
    EXPECT_FALSE(image.exists("[old]/[sub]"));
    EXPECT_EQ(image.check(), "0");
}

// The read-only attribute is FAT's own: set and cleared through the layer,
// it is what mattrib shows, and a read-only file refuses to be deleted.
TEST(ImageDrive, ReadOnlyIsTheFatAttribute)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::Floppy);
    image.write_file("logo.sys", "START");
    image.write_file("windows/logow.sys", "SHUTTING");
    image.set_attribute("windows/logow.sys", "+r");
    drives.map_image(image.path());

    EXPECT_EQ(GetFileAttributesA("c:\\windows\\logow.sys"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    SetLastError(Untouched);
    EXPECT_EQ(outcome(DeleteFileA("c:\\windows\\logow.sys")), (Outcome { FALSE, ERROR_ACCESS_DENIED }));
    EXPECT_TRUE(SetFileAttributesA("c:\\windows\\logow.sys", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(SetFileAttributesA("C:\\LOGO.SYS", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("c:\\windows\\logow.sys"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    auto const entries = image.entries();
    EXPECT_EQ(entries.at("windows/logow.sys"), "A");
    EXPECT_EQ(entries.at("logo.sys"), "AR");
    EXPECT_TRUE(DeleteFileA("c:\\windows\\logow.sys"));
    EXPECT_FALSE(image.exists("windows/logow.sys"));
    EXPECT_EQ(image.check(), "0");
}

// A file written over another, by a copy, by a rename of a file made under
// another name (in either case) or through a handle, takes the name of the
// one it replaces as the folder held it, "LOGO.SYS" in upper case with no
// long name, and keeps its hidden and system attributes, as Windows 98
// leaves its boot files.
TEST(ImageDrive, AFileWrittenOverAnotherKeepsItsNameAndAttributes)
{
    struct Case {
        char const* name;
        std::function<BOOL()> replace;
    };
    Case const cases[] = {
        { "a copy from another drive", [] { return CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE); } },
        { "a copy within the drive", [] { return CopyFileA("c:\\NEW.BMP", "c:\\logo.sys", FALSE); } },
        { "a rename of a lower-case name",
            [] {
                return CopyFileA("d:\\new.bmp", "c:\\~qv1a2b3.tmp", FALSE)
                    && MoveFileExA("c:\\~qv1a2b3.tmp", "c:\\logo.sys", MOVEFILE_REPLACE_EXISTING);
            } },
        { "a rename of an upper-case name",
            [] {
                return CopyFileA("d:\\new.bmp", "C:\\~QV1A2B3.TMP", FALSE)
                    && MoveFileExA("C:\\~QV1A2B3.TMP", "c:\\logo.sys", MOVEFILE_REPLACE_EXISTING);
            } },
        { "a handle that truncates it",
            [] {
                HANDLE const file
                    = CreateFileA("c:\\logo.sys", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
                DWORD written = 0;
                return file != INVALID_HANDLE_VALUE && WriteFile(file, "NEW", 3, &written, nullptr) && CloseHandle(file);
            } },
    };
    for (Case const& c : cases) {
        TempDrives drives({ 'd' });
        DiskImage const image(drives.base() + "/disk.img", ImageKind::PartitionedFat16);
        image.write_file("LOGO.SYS", "START");
        image.write_file("NEW.BMP", "NEW");
        image.set_attribute("LOGO.SYS", "+h");
        image.set_attribute("LOGO.SYS", "+s");
        TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
        drives.map_image(image.path());
        auto const before = image.entries();
        ASSERT_EQ(before.at("LOGO.SYS"), "ASH");

        EXPECT_TRUE(c.replace()) << c.name << ": error " << GetLastError();
        EXPECT_EQ(image.read_file("LOGO.SYS"), "NEW") << c.name;
        EXPECT_EQ(image.entries(), before) << c.name;
        EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)
            << c.name;
        WIN32_FIND_DATAA found {};
        HANDLE const search = FindFirstFileA("c:\\logo.sys", &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << c.name;
        FindClose(search);
        EXPECT_STREQ(found.cFileName, "LOGO.SYS") << c.name;
        EXPECT_EQ(image.check(), "0") << c.name;
    }
}

// The leases held on a file, as /proc/locks lists them.
int leases_on(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    std::string const inode = ":" + std::to_string(info.st_ino) + " ";
    std::string const locks = win32::testing::read_host_file("/proc/locks");
    int leases = 0;
    for (std::size_t at = 0; (at = locks.find("LEASE", at)) != std::string::npos; ++at) {
        std::string const line = locks.substr(at, locks.find('\n', at) - at);
        if (line.find(inode) != std::string::npos)
            ++leases;
    }
    return leases;
}

// The in-use check takes a read lease on the image for a moment. When
// letting it go fails, it still goes, so that the mtools program that
// writes next is not held up until the kernel breaks the lease.
TEST(ImageInUse, TheCheckLeavesNoLeaseHeldWhenLettingItGoFails)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::Floppy);
    image.write_file("LOGO.SYS", "START");
    TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
    drives.map_image(image.path());
    {
        win32::ScopedSysCalls calls;
        calls->fcntl = [fcntl = calls->fcntl](int fd, int command, int argument) {
            if (command == F_SETLEASE && argument == F_UNLCK) {
                errno = EIO;
                return -1;
            }
            return fcntl(fd, command, argument);
        };
        // mtools meets no lease of this process's: without the fix it would
        // wait for the kernel to break it.
        calls->spawn = [spawn = calls->spawn, &image](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                           posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
            EXPECT_EQ(leases_on(image.path()), 0) << "a lease is held while " << file << " runs";
            return spawn(pid, file, actions, attributes, argv, envp);
        };
        EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE)) << GetLastError();
    }
    EXPECT_EQ(leases_on(image.path()), 0);
    EXPECT_EQ(image.read_file("LOGO.SYS"), "NEW");
}

// Files that are not disk images the layer reads: each is a drive with no
// medium, every call on it fails with 21, the user is told what the file is
// and what to do, and the file is not changed.
TEST(ImageDrive, ImagesItCannotReadAreDrivesWithNoMedium)
{
    TempDrives drives({ 'd' });
    std::string const path = drives.base() + "/disk.img";

    auto raw_with = [&](std::size_t size, std::size_t at, std::string const& bytes) {
        std::string file(size, '\0');
        file.replace(at, bytes.size(), bytes);
        win32::testing::write_host_file(path, file);
    };
    auto vhd_footer = [](std::uint32_t type) {
        std::string footer(512, '\0');
        footer.replace(0, 8, "conectix");
        footer[63] = static_cast<char>(type);
        std::uint32_t sum = 0;
        for (unsigned char byte : footer)
            sum += byte;
        sum = ~sum;
        for (int i = 0; i < 4; ++i)
            footer[static_cast<std::size_t>(64 + i)] = static_cast<char>(sum >> (24 - 8 * i));
        return footer;
    };
    struct Case {
        char const* name;
        std::function<void()> make;
        // Words the message must hold.
        std::vector<char const*> told;
        // Where FUSE cannot be used, a container is shown by no program.
        enum { AsItIs, WithoutFuse, WithFuse } fuse = AsItIs;
    };
    auto const qcow2 = [&] { raw_with(1 << 20, 0, "QFI\xfb\0\0\0\x03"); };
    auto const dynamic_vhd = [&](std::uint32_t type) {
        raw_with(1 << 20, 0, vhd_footer(type));
        std::ofstream(path, std::ios::app | std::ios::binary) << vhd_footer(type);
    };
    std::vector<Case> const cases = {
        { "qcow2", qcow2, { "qcow2", "qemu-img convert -f qcow2", "-O raw", "FUSE", "/dev/fuse" }, Case::WithoutFuse },
        { "dynamic VHD", [&] { dynamic_vhd(3); }, { "dynamic", "VHD", "qemu-img convert -f vpc" }, Case::WithoutFuse },
        { "VDI", [&] { raw_with(1 << 20, 0x40, "\x7f\x10\xda\xbe"); }, { "VDI", "qemu-img convert -f vdi" }, Case::WithoutFuse },
        { "VMDK", [&] { raw_with(1 << 20, 0, "KDMV"); }, { "VMDK", "qemu-img convert -f vmdk" }, Case::WithoutFuse },
        { "VHDX", [&] { raw_with(1 << 20, 0, "vhdxfile"); }, { "Hyper-V VHDX", "qemu-img convert -f vhdx" }, Case::WithoutFuse },
        { "Parallels", [&] { raw_with(1 << 20, 0, "WithoutFreeSpace"); }, { "a Parallels image", "qemu-img convert -f parallels" },
            Case::WithoutFuse },
        { "qcow version 1", [&] { raw_with(1 << 20, 0, std::string("QFI\xfb\0\0\0\x01", 8)); },
            { "a QEMU qcow image (version 1)", "qemu-img convert -f qcow " }, Case::WithoutFuse },
        { "encrypted qcow2", [&] {
             std::string output;
             EXPECT_EQ(win32::testing::run_program({ "qemu-img", "create", "-q", "-f", "qcow2", "--object",
                           "secret,id=sec0,data=passphrase", "-o",
                           "encrypt.format=aes,encrypt.key-secret=sec0", path, "4M" },
                           &output),
                 0)
                 << output;
         },
            { "a QEMU qcow2 image", "is encrypted", "qemu-img convert --object secret", "encrypt.key-secret=", "-O qcow2" },
            Case::WithFuse },
        { "qcow2 that QEMU cannot open", qcow2, { "a QEMU qcow2 image", "QEMU cannot open it", "Unsupported qcow2 version" },
            Case::WithFuse },
        { "differencing VHD", [&] { dynamic_vhd(4); }, { "a differencing VHD image", "QEMU does not open" } },
        { "qcow2 whose backing file is gone", [&] {
             DiskImage const raw(path + ".raw", ImageKind::Floppy);
             win32::testing::make_container(raw, path, win32::testing::ContainerKind::Qcow2OverBacking);
             std::filesystem::remove(path + ".raw");
             std::filesystem::remove(path + ".base.qcow2");
         },
            { "a QEMU qcow2 image", "backing file", "disk.img.base.qcow2", "No such file or directory",
                "Put the backing file back" },
            Case::WithFuse },
        { "no file system", [&] { raw_with(1 << 20, 0, ""); }, { "neither a FAT file system nor a partition table" } },
        { "ext2 file system", [&] {
             raw_with(4 << 20, 0, "");
             win32::testing::run_program({ "mkfs.ext2", "-q", "-F", path });
         },
            { "ext2", "mount" } },
        { "no FAT partition", [&] {
             raw_with(4 << 20, 0, "");
             win32::testing::write_host_file(path + ".table", "start=2048, type=83\n");
             win32::testing::run_program({ "sfdisk", "-q", path }, nullptr, path + ".table");
         },
            { "no primary FAT partition" } },
        { "an MBR disk whose only partition is NTFS", [&] {
             win32::testing::write_host_file(path + ".table", "start=2048, type=7, bootable\n");
             // mkntfs makes the file system in a file of its own, which
             // goes into the partition.
             std::string const partition = path + ".ntfs";
             raw_with(7 << 20, 0, "");
             std::filesystem::rename(path, partition);
             raw_with(8 << 20, 0, "");
             win32::testing::run_program({ "sfdisk", "-q", path }, nullptr, path + ".table");
             EXPECT_EQ(win32::testing::run_program({ "mkntfs", "-q", "-F", "-Q", "-p", "2048", "-H", "16", "-S", "63", partition }), 0);
             win32::testing::run_program({ "dd", "if=" + partition, "of=" + path, "bs=1M", "seek=1", "conv=notrunc", "status=none" });
             std::filesystem::remove(partition);
         },
            { "no primary FAT partition", "its partition 1 holds an NTFS file system" } },
        { "partitioned disk cut short", [&] {
             DiskImage const image(path, ImageKind::PartitionedFat16);
             std::filesystem::resize_file(path, 8 << 20);
         },
            { "cut short" } },
        { "floppy cut short", [&] {
             DiskImage const image(path, ImageKind::Floppy);
             std::filesystem::resize_file(path, 512 * 1024);
         },
            { "cut short" } },
    };
    bool const fuse_usable = win32::testing::why_no_fuse().empty();
    for (Case const& c : cases) {
        if (c.fuse == Case::WithFuse && !fuse_usable) {
            std::cout << c.name << ": left out, FUSE cannot be used here: " << win32::testing::why_no_fuse() << "\n";
            continue;
        }
        win32::ScopedSysCalls calls;
        if (c.fuse == Case::WithoutFuse) {
            calls->access = [real = calls->access](char const* name, int mode) {
                if (std::strcmp(name, "/dev/fuse") == 0) {
                    errno = ENOENT;
                    return -1;
                }
                return real(name, mode);
            };
        }
        c.make();
        TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
        drives.map_image(path);
        std::string const before = win32::testing::read_host_file(path);

        EXPECT_EQ(GetDriveTypeA("c:\\"), DRIVE_REMOVABLE) << c.name;
        // Asking after the drive, as the drive box does, tells the user
        // nothing yet.
        EXPECT_EQ(win32::last_failure().sentence, "") << c.name;
        SetLastError(Untouched);
        EXPECT_EQ(outcome(GetFileAttributesA("c:\\logo.sys")), (Outcome { INVALID_FILE_ATTRIBUTES, ERROR_NOT_READY })) << c.name;
        SetLastError(Untouched);
        EXPECT_EQ(outcome(CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE)), (Outcome { FALSE, ERROR_NOT_READY })) << c.name;
        SetLastError(Untouched);
        EXPECT_EQ(outcome(CreateDirectoryA("c:\\temp", nullptr)), (Outcome { FALSE, ERROR_NOT_READY })) << c.name;
        std::string const notice = win32::last_failure().sentence;
        ASSERT_FALSE(notice.empty()) << c.name;
        EXPECT_NE(notice.find(path), std::string::npos) << c.name << ": " << notice;
        for (char const* words : c.told)
            EXPECT_NE(notice.find(words), std::string::npos) << c.name << ": " << notice;
        // The reason belongs to that failure: the next call, failing on
        // another drive for a reason of its own, has none of it.
        EXPECT_EQ(outcome(GetFileAttributesA("d:\\missing.bmp")), (Outcome { INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND }))
            << c.name;
        EXPECT_EQ(win32::last_failure().sentence, "") << c.name;
        EXPECT_TRUE(win32::testing::read_host_file(path) == before) << c.name << ": the file changed";
        std::filesystem::remove(path);
    }
}

// A drive whose link points at a folder or image that is not there (moved,
// on a disk not mounted): every name on it fails as on a drive with no
// medium, and the user is told which file is missing.
TEST(ImageDrive, ADriveWhoseImageIsGoneNamesIt)
{
    TempDrives drives({ 'd' });
    std::string const path = drives.base() + "/gone/win98.qcow2";
    drives.map_image(path);
    SetLastError(Untouched);
    EXPECT_EQ(outcome(GetFileAttributesA("c:\\logo.sys")), (Outcome { INVALID_FILE_ATTRIBUTES, ERROR_NOT_READY }));
    std::string const notice = win32::last_failure().sentence;
    ASSERT_FALSE(notice.empty());
    EXPECT_NE(notice.find(path), std::string::npos) << notice;
    EXPECT_NE(notice.find("No such file or directory"), std::string::npos) << notice;
    EXPECT_NE(notice.find("drive map"), std::string::npos) << notice;
}

// What a running virtual machine does to its disk image, in another
// process: QEMU's open-file-description locks on bytes of the file, an
// flock, or the file simply held open for writing.
enum class Holder { QemuLocks, Flock, OpenForWriting };

char const* name_of(Holder holder)
{
    switch (holder) {
    case Holder::QemuLocks: return "QemuLocks";
    case Holder::Flock: return "Flock";
    case Holder::OpenForWriting: return "OpenForWriting";
    }
    return "?";
}

// A child process that holds the image until the object goes.
class HeldImage {
public:
    HeldImage(std::string const& path, Holder holder)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int const fd = ::open(path.c_str(), holder == Holder::Flock ? O_RDONLY : O_RDWR);
            bool held = fd >= 0;
            if (held && holder == Holder::QemuLocks) {
                // Shared locks on single bytes, as QEMU takes them for the
                // permissions it uses and shares.
                for (off_t const byte : { 100, 101, 200, 201 }) {
                    struct flock lock {};
                    lock.l_type = F_RDLCK;
                    lock.l_whence = SEEK_SET;
                    lock.l_start = byte;
                    lock.l_len = 1;
                    held = held && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
                }
            }
            if (held && holder == Holder::Flock)
                held = ::flock(fd, LOCK_EX) == 0;
            char const answer = held ? 'y' : 'n';
            [[maybe_unused]] auto const put = ::write(ready[1], &answer, 1);
            char ignored;
            [[maybe_unused]] auto const got = ::read(release[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 'n';
        [[maybe_unused]] auto const got = ::read(ready[0], &answer, 1);
        ::close(ready[0]);
        m_held = answer == 'y';
    }
    ~HeldImage()
    {
        ::close(m_release);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }
    HeldImage(HeldImage const&) = delete;
    HeldImage& operator=(HeldImage const&) = delete;
    bool held() const { return m_held; }
    pid_t pid() const { return m_child; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_held = false;
};

class HeldImageTest : public ::testing::TestWithParam<Holder> {
};

// Every write is refused with 32 and changes nothing; reading goes on; the
// user is told which image and to shut the virtual machine down. Once the
// holder lets go, the same write goes through.
TEST_P(HeldImageTest, RefusesEveryWriteAndChangesNothing)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/win98.img", ImageKind::PartitionedFat16);
    image.write_file("logo.sys", "START");
    image.write_file("windows/logow.sys", "SHUTTING");
    image.make_folder("temp");
    TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
    drives.map_image(image.path());
    std::string const before = image.bytes();

    auto create = [](LPCSTR name, DWORD disposition) {
        HANDLE const file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? FALSE : CloseHandle(file);
    };
    struct Write {
        char const* name;
        std::function<BOOL()> call;
    };
    std::vector<Write> const writes = {
        { "CopyFileA in", [] { return CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE); } },
        { "CopyFileA within", [] { return CopyFileA("c:\\logo.sys", "c:\\windows\\logos.sys", FALSE); } },
        { "MoveFileExA in", [] { return MoveFileExA("d:\\new.bmp", "c:\\logo.sys", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED); } },
        { "MoveFileA within", [] { return MoveFileA("c:\\logo.sys", "c:\\logo.old"); } },
        { "DeleteFileA", [] { return DeleteFileA("c:\\windows\\logow.sys"); } },
        { "CreateDirectoryA", [] { return CreateDirectoryA("c:\\new", nullptr); } },
        { "RemoveDirectoryA", [] { return RemoveDirectoryA("c:\\temp"); } },
        { "SetFileAttributesA", [] { return SetFileAttributesA("c:\\logo.sys", FILE_ATTRIBUTE_READONLY); } },
        { "CreateFileA CREATE_NEW", [create] { return create("c:\\new.txt", CREATE_NEW); } },
        { "CreateFileA CREATE_ALWAYS", [create] { return create("c:\\logo.sys", CREATE_ALWAYS); } },
    };

    {
        HeldImage const held(image.path(), GetParam());
        ASSERT_TRUE(held.held());
        for (Write const& write : writes) {
            SetLastError(Untouched);
            EXPECT_EQ(outcome(static_cast<DWORD>(write.call())), (Outcome { FALSE, ERROR_SHARING_VIOLATION })) << write.name;
            std::string const notice = win32::last_failure().sentence;
            ASSERT_FALSE(notice.empty()) << write.name;
            EXPECT_NE(notice.find(image.path()), std::string::npos) << notice;
            EXPECT_NE(notice.find("Shut the virtual machine down first"), std::string::npos) << notice;
            // A lock names no process; the holder is found by its open
            // descriptor.
            EXPECT_NE(notice.find("process " + std::to_string(held.pid())), std::string::npos) << notice;
        }
        EXPECT_EQ(read_through_layer("c:\\windows\\logow.sys"), "SHUTTING");
        EXPECT_TRUE(image.bytes() == before) << "the image changed while it was held";
    }

    EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE));
    EXPECT_EQ(image.read_file("logo.sys"), "NEW");
    EXPECT_EQ(image.check(), "0");
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldImageTest,
    ::testing::Values(Holder::QemuLocks, Holder::Flock, Holder::OpenForWriting),
    [](::testing::TestParamInfo<Holder> const& param) { return name_of(param.param); });

}

namespace {

// Where the in-use check cannot see every process that may write the image
// (no lease for this user, some processes' descriptors hidden), it refuses
// the write rather than guess, unless nobody but this user may write the
// image at all.
TEST(ImageInUse, ACheckThatCannotTellRefusesTheWrite)
{
    struct Case {
        char const* name;
        bool processes_hidden;
        bool image_of_another_user;
        mode_t mode;
        bool refused;
    };
    Case const cases[] = {
        { "another user's image, processes hidden", true, true, 0664, true },
        { "own group-writable image, processes hidden", true, false, 0664, true },
        { "own image only its owner may write, processes hidden", true, false, 0644, false },
        { "another user's image, every process seen", false, true, 0664, false },
    };
    for (Case const& c : cases) {
        TempDrives drives({ 'd' });
        DiskImage const image(drives.base() + "/win98.img", ImageKind::PartitionedFat16);
        image.write_file("logo.sys", "START");
        TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
        drives.map_image(image.path());
        struct stat image_info {};
        ASSERT_EQ(::stat(image.path().c_str(), &image_info), 0);
        std::string const before = image.bytes();

        win32::ScopedSysCalls calls;
        // The kernel grants no lease to a user who does not own the file.
        auto const fcntl = calls->fcntl;
        calls->fcntl = [fcntl](int fd, int command, int argument) {
            if (command == F_SETLEASE && argument != F_UNLCK) {
                errno = EACCES;
                return -1;
            }
            return fcntl(fd, command, argument);
        };
        if (c.processes_hidden) {
            auto const openat = calls->openat;
            calls->openat = [openat](int dir_fd, char const* name, int flags, mode_t mode) {
                if (std::strcmp(name, "fd") == 0) {
                    errno = EACCES;
                    return -1;
                }
                return openat(dir_fd, name, flags, mode);
            };
        }
        auto const fstat = calls->fstat;
        calls->fstat = [fstat, image_info, c](int fd, struct stat* result) {
            int const answer = fstat(fd, result);
            if (answer == 0 && result->st_ino == image_info.st_ino && result->st_dev == image_info.st_dev) {
                result->st_mode = (result->st_mode & ~mode_t { 07777 }) | c.mode;
                if (c.image_of_another_user)
                    result->st_uid = ::geteuid() + 4242;
            }
            return answer;
        };

        SetLastError(Untouched);
        BOOL const copied = CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE);
        std::string const notice = win32::last_failure().sentence;
        if (c.refused) {
            EXPECT_EQ(outcome(static_cast<DWORD>(copied)), (Outcome { FALSE, ERROR_SHARING_VIOLATION })) << c.name;
            ASSERT_FALSE(notice.empty()) << c.name;
            EXPECT_NE(notice.find("cannot tell"), std::string::npos) << notice;
            EXPECT_NE(notice.find("Run Quorvane as the image's owner"), std::string::npos) << notice;
            EXPECT_TRUE(image.bytes() == before) << c.name << ": the image changed";
        } else {
            EXPECT_TRUE(copied) << c.name << ": error " << GetLastError();
            EXPECT_EQ(image.read_file("logo.sys"), "NEW") << c.name;
        }
    }
}

// The look at whether the image may be written says what it found: no
// permission, a file system mounted read-only, or a look that failed,
// which is neither and is not told as a missing permission.
TEST(ImageDrive, AWriteRefusedBeforeItStartsSaysWhy)
{
    struct Case {
        int error_number;
        DWORD code;
        char const* told;
    };
    Case const cases[] = {
        { EACCES, ERROR_WRITE_PROTECT, "may not be written by you" },
        { EROFS, ERROR_WRITE_PROTECT, "is on a file system mounted read-only" },
        { EIO, ERROR_GEN_FAILURE, "could not be checked for writing (Input/output error)" },
        { ENOENT, ERROR_GEN_FAILURE, "could not be checked for writing (No such file or directory)" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::strerror(c.error_number));
        TempDrives drives({ 'd' });
        DiskImage const image(drives.base() + "/win98.img", ImageKind::PartitionedFat16);
        image.write_file("logo.sys", "START");
        TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
        drives.map_image(image.path());
        EXPECT_EQ(read_through_layer("c:\\logo.sys"), "START");
        std::string const before = image.bytes();
        win32::ScopedSysCalls calls;
        calls->access = [real = calls->access, path = image.path(), c](char const* name, int mode) {
            if (path == name && (mode & W_OK) != 0) {
                errno = c.error_number;
                return -1;
            }
            return real(name, mode);
        };
        SetLastError(Untouched);
        EXPECT_EQ(outcome(static_cast<DWORD>(CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE))), (Outcome { FALSE, c.code }));
        std::string const notice = win32::last_failure().sentence;
        EXPECT_NE(notice.find(image.path() + " " + c.told), std::string::npos) << notice;
        if (c.error_number != EACCES) {
            EXPECT_EQ(notice.find("may not be written by you"), std::string::npos) << notice;
        }
        EXPECT_TRUE(image.bytes() == before) << "the image changed";
    }
}

// An mtools program whose end cannot be waited for is neither left running
// nor left as a dead process's entry, and the call that ran it fails: one
// the wait refuses (EINVAL) is stopped and reaped; one reaped elsewhere
// (ECHILD, as the kernel says only then) is not signalled, its number
// being free for another process.
TEST(ImageMtools, AProgramWhoseEndCannotBeWaitedForIsStoppedAndReaped)
{
    for (int const error_number : { ECHILD, EINVAL }) {
        SCOPED_TRACE(std::strerror(error_number));
        TempDrives drives({ 'd' });
        DiskImage const image(drives.base() + "/win98.img", ImageKind::PartitionedFat16);
        image.write_file("logo.sys", "START");
        drives.map_image(image.path());
        std::vector<pid_t> children;
        std::vector<pid_t> signalled;
        {
            win32::ScopedSysCalls calls;
            calls->waitpid = [&children, error_number, waitpid = calls->waitpid](pid_t pid, int* status, int options) {
                if (std::find(children.begin(), children.end(), pid) == children.end()) {
                    children.push_back(pid);
                    // Reaped elsewhere: the child is waited for here first.
                    if (error_number == ECHILD)
                        waitpid(pid, status, options);
                    errno = error_number;
                    return pid_t { -1 };
                }
                return waitpid(pid, status, options);
            };
            calls->kill = [&signalled, kill = calls->kill](pid_t pid, int signal) {
                signalled.push_back(pid);
                return kill(pid, signal);
            };
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), INVALID_FILE_ATTRIBUTES);
            EXPECT_NE(GetLastError(), ERROR_SUCCESS);
        }
        ASSERT_FALSE(children.empty());
        for (pid_t const child : children) {
            int status = 0;
            errno = 0;
            EXPECT_EQ(::waitpid(child, &status, WNOHANG), -1) << "process " << child << " is still there";
            EXPECT_EQ(errno, ECHILD);
            bool const was_signalled = std::find(signalled.begin(), signalled.end(), child) != signalled.end();
            EXPECT_EQ(was_signalled, error_number != ECHILD) << "process " << child;
        }
    }
}

// A probe of the in-use check that fails is no answer: the image may be
// held, so the write is refused, and the sentence says that the image's
// use could not be checked and why.
TEST(ImageInUse, AProbeThatFailsRefusesTheWrite)
{
    struct Case {
        char const* name;
        char const* why;
        std::function<void(win32::SysCalls&, struct stat const&)> fail;
    };
    auto const on_image = [](struct stat const& image, int fd) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 && info.st_dev == image.st_dev && info.st_ino == image.st_ino;
    };
    Case const cases[] = {
        { "fstat", "its information could not be read",
            [on_image](win32::SysCalls& calls, struct stat const& image) {
                auto const fstat = calls.fstat;
                calls.fstat = [fstat, on_image, image](int fd, struct stat* result) {
                    if (on_image(image, fd)) {
                        errno = EIO;
                        return -1;
                    }
                    return fstat(fd, result);
                };
            } },
        { "F_OFD_GETLK", "its locks could not be asked for",
            [](win32::SysCalls& calls, struct stat const&) {
                auto const fcntl_lock = calls.fcntl_lock;
                calls.fcntl_lock = [fcntl_lock](int fd, int command, struct flock* lock) {
                    if (command == F_OFD_GETLK) {
                        errno = ENOLCK;
                        return -1;
                    }
                    return fcntl_lock(fd, command, lock);
                };
            } },
        { "flock", "its lock could not be tried",
            [](win32::SysCalls& calls, struct stat const&) {
                calls.flock = [](int, int) {
                    errno = ENOLCK;
                    return -1;
                };
            } },
        // Where no lease can be had the processes' open files are walked;
        // a walk that fails part way has not seen every holder.
        { "no lease, and the list of processes fails part way", "the list of processes could not be read to the end",
            [](win32::SysCalls& calls, struct stat const&) {
                auto const fcntl = calls.fcntl;
                calls.fcntl = [fcntl](int fd, int command, int argument) {
                    if (command == F_SETLEASE && argument == F_RDLCK) {
                        errno = EINVAL;
                        return -1;
                    }
                    return fcntl(fd, command, argument);
                };
                auto proc = std::make_shared<DIR*>(nullptr);
                auto const opendir = calls.opendir;
                calls.opendir = [opendir, proc](char const* path) {
                    DIR* const listing = opendir(path);
                    if (std::string(path) == "/proc")
                        *proc = listing;
                    return listing;
                };
                auto const readdir = calls.readdir;
                calls.readdir = [readdir, proc](DIR* listing) -> struct dirent* {
                    if (listing == *proc) {
                        errno = EIO;
                        return nullptr;
                    }
                    return readdir(listing);
                };
            } },
    };
    for (Case const& c : cases) {
        TempDrives drives({ 'd' });
        DiskImage const image(drives.base() + "/win98.img", ImageKind::PartitionedFat16);
        image.write_file("logo.sys", "START");
        TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
        drives.map_image(image.path());
        struct stat image_info {};
        ASSERT_EQ(::stat(image.path().c_str(), &image_info), 0);
        ASSERT_EQ(read_through_layer("c:\\logo.sys"), "START") << c.name;
        std::string const before = image.bytes();

        win32::ScopedSysCalls calls;
        c.fail(*calls, image_info);
        SetLastError(Untouched);
        BOOL const copied = CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE);
        std::string const sentence = win32::last_failure().sentence;
        EXPECT_EQ(outcome(static_cast<DWORD>(copied)), (Outcome { FALSE, ERROR_SHARING_VIOLATION })) << c.name;
        EXPECT_NE(sentence.find(image.path() + " may be in use, and Quorvane could not check"), std::string::npos)
            << c.name << ": " << sentence;
        EXPECT_NE(sentence.find(c.why), std::string::npos) << c.name << ": " << sentence;
        EXPECT_NE(sentence.find("nothing was written"), std::string::npos) << c.name << ": " << sentence;
        EXPECT_TRUE(image.bytes() == before) << c.name << ": the image changed";
    }
}

}
