// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive that is a disk image tells the truth about what it
// did: a flush of the image that fails, a read that fails, a full image,
// a rename that changes only the case of a name; and it looks names up
// without reading a folder of many files whole.
#include "platform/win32/Windows.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/ReadThroughLayer.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"
#include "platform/win32/Failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using win32::TempDrives;
using win32::testing::read_through_layer;
using win32::testing::DiskImage;
using win32::testing::ImageKind;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

BOOL write_through_handle(LPCSTR name, std::string const& bytes)
{
    HANDLE const file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL const wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    BOOL const closed = CloseHandle(file);
    return wrote && closed;
}

// The entries of the image whose names have the temporary pattern.
std::vector<std::string> temporaries_in(DiskImage const& image)
{
    std::vector<std::string> found;
    for (auto const& [path, attributes] : image.entries()) {
        if (win32::is_temporary_name(path.substr(path.rfind('/') + 1)))
            found.push_back(path);
    }
    return found;
}

// The programs started through the seam, each as its argument vector.
struct StartedPrograms {
    std::vector<std::vector<std::string>> runs;
    std::size_t count(char const* program) const
    {
        return static_cast<std::size_t>(std::count_if(
            runs.begin(), runs.end(), [&](auto const& run) { return run.front() == program; }));
    }
};

void record_programs(win32::SysCalls& calls, std::shared_ptr<StartedPrograms> const& started)
{
    calls.spawn = [started, real = calls.spawn](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                      posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
        std::vector<std::string> run;
        for (char* const* argument = argv; *argument != nullptr; ++argument)
            run.emplace_back(*argument);
        started->runs.push_back(run);
        return real(pid, file, actions, attributes, argv, envp);
    };
}

// Each call that writes and waits for the disk fails when the flush of the
// image after it fails, and says why; once the disk works again, it goes
// through. (A rename, as on a host folder, is flushed with the next write.)
TEST(ImageHonesty, AFlushOfTheImageThatFailsFailsTheCallThatWrote)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::PartitionedFat16);
    image.write_file("logo.sys", "START");
    image.write_file("windows/logow.sys", "SHUTTING");
    image.make_folder("temp");
    TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
    drives.map_image(image.path());

    struct Write {
        char const* name;
        std::function<BOOL()> call;
    };
    std::vector<Write> const writes = {
        { "CopyFileA in", [] { return CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE); } },
        { "CopyFileA within", [] { return CopyFileA("c:\\logo.sys", "c:\\windows\\logos.sys", FALSE); } },
        { "a handle written and closed", [] { return write_through_handle("c:\\windows\\logow.sys", "HANDLE"); } },
        { "DeleteFileA", [] { return DeleteFileA("c:\\windows\\logos.sys"); } },
        { "CreateDirectoryA", [] { return CreateDirectoryA("c:\\new", nullptr); } },
        { "RemoveDirectoryA", [] { return RemoveDirectoryA("c:\\temp"); } },
        { "SetFileAttributesA", [] { return SetFileAttributesA("c:\\logo.sys", FILE_ATTRIBUTE_READONLY); } },
    };
    long flushes = 0;
    for (Write const& write : writes) {
        {
            win32::ScopedSysCalls calls;
            calls->fsync = [&flushes](int) {
                ++flushes;
                errno = EIO;
                return -1;
            };
            SetLastError(Untouched);
            EXPECT_EQ(outcome(write.call()), (Outcome { FALSE, ERROR_GEN_FAILURE })) << write.name;
        }
        std::string const notice = win32::last_failure().sentence;
        ASSERT_FALSE(notice.empty()) << write.name;
        EXPECT_NE(notice.find("could not be written through to its disk"), std::string::npos) << notice;
    }
    EXPECT_GE(flushes, static_cast<long>(writes.size()));
    EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\windows\\logow.sys", FALSE));
    EXPECT_EQ(image.read_file("windows/logow.sys"), "NEW");
    EXPECT_EQ(image.check(), "0");
}

// A read of a file's bytes that fails part way is no end of the file: the
// call fails, and the file read again afterwards is whole.
TEST(ImageHonesty, AReadThatFailsIsNoEndOfTheFile)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::Floppy);
    std::string big(300 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    image.write_file("big.bmp", big);
    drives.map_image(image.path());
    ASSERT_NE(GetFileAttributesA("c:\\big.bmp"), INVALID_FILE_ATTRIBUTES);

    {
        // Every read after a descriptor's first piece fails.
        win32::ScopedSysCalls calls;
        calls->read = [real = calls->read](int fd, void* buffer, size_t count) -> ssize_t {
            if (::lseek(fd, 0, SEEK_CUR) > 0) {
                errno = EIO;
                return -1;
            }
            return real(fd, buffer, count);
        };
        SetLastError(Untouched);
        EXPECT_FALSE(CopyFileA("c:\\big.bmp", "d:\\big.bmp", FALSE));
    }
    EXPECT_TRUE(read_through_layer("c:\\big.bmp") == big) << "the file read again is not whole";
    EXPECT_TRUE(CopyFileA("c:\\big.bmp", "d:\\copy.bmp", FALSE));
    EXPECT_TRUE(TempDrives::read_file(drives.host_path('d', "copy.bmp")) == big);
}

// A rename that only changes the case of a name gives the name the new
// spelling, keeps the bytes and the read-only bit, and leaves nothing else;
// when its last step fails, the file is still there under its old name.
TEST(ImageHonesty, ARenameOfCaseAloneSucceedsOrLeavesTheOldName)
{
    struct Case {
        char const* old_name;
        char const* windows_new;
        char const* new_name;
        char const* attribute;
    };
    Case const cases[] = {
        { "logo.sys", "c:\\LOGO.SYS", "LOGO.SYS", "" },
        { "Long Name.bmp", "c:\\LONG name.BMP", "LONG name.BMP", "" },
        { "io.sys", "c:\\IO.SYS", "IO.SYS", "+r" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.old_name);
        TempDrives drives({ 'd' });
        DiskImage const image(drives.base() + "/disk.img", ImageKind::Floppy);
        image.write_file(c.old_name, std::string("BYTES OF ") + c.old_name);
        if (*c.attribute != '\0')
            image.set_attribute(c.old_name, c.attribute);
        drives.map_image(image.path());
        std::string const old_windows = std::string("c:\\") + c.old_name;

        {
            // The rename over the old name cannot start.
            win32::ScopedSysCalls calls;
            calls->spawn = [real = calls->spawn](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                               posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
                if (std::string(argv[0]) == "mren")
                    return EAGAIN;
                return real(pid, file, actions, attributes, argv, envp);
            };
            EXPECT_FALSE(MoveFileA(old_windows.c_str(), c.windows_new));
        }
        auto entries = image.entries();
        EXPECT_TRUE(entries.contains(c.old_name)) << "the old name is gone";
        EXPECT_EQ(image.read_file(c.old_name), std::string("BYTES OF ") + c.old_name);
        EXPECT_EQ(temporaries_in(image), std::vector<std::string> {});

        EXPECT_TRUE(MoveFileA(old_windows.c_str(), c.windows_new));
        entries = image.entries();
        EXPECT_FALSE(entries.contains(c.old_name));
        ASSERT_TRUE(entries.contains(c.new_name));
        EXPECT_EQ(entries.size(), 1u);
        EXPECT_EQ(image.read_file(c.new_name), std::string("BYTES OF ") + c.old_name);
        EXPECT_EQ(entries.at(c.new_name).find('R') != std::string::npos, *c.attribute != '\0');
        WIN32_FIND_DATAA found {};
        HANDLE const find = FindFirstFileA("c:\\*", &found);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        EXPECT_STREQ(found.cFileName, c.new_name);
        FindClose(find);
        EXPECT_EQ(image.check(), "0");
    }
}

// A write that does not fit: the call fails with 112, the user is told the
// drive is full, and the old file is as it was.
TEST(ImageHonesty, AFullImageSaysTheDriveIsFull)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::Floppy);
    image.write_file("filler.bin", std::string(1300 * 1024, 'f'));
    image.write_file("logo.sys", "OLD LOGO");
    TempDrives::write_file(drives.host_path('d', "new.bmp"), std::string(200 * 1024, 'n'));
    drives.map_image(image.path());

    struct Write {
        char const* name;
        std::function<BOOL()> call;
    };
    std::vector<Write> const writes = {
        { "CopyFileA", [] { return CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE); } },
        { "a handle written and closed",
            [] { return write_through_handle("c:\\logo.sys", std::string(200 * 1024, 'h')); } },
    };
    for (Write const& write : writes) {
        SetLastError(Untouched);
        EXPECT_EQ(outcome(write.call()), (Outcome { FALSE, ERROR_DISK_FULL })) << write.name;
        std::string const notice = win32::last_failure().sentence;
        ASSERT_FALSE(notice.empty()) << write.name;
        EXPECT_NE(notice.find(image.path() + " is full"), std::string::npos) << notice;
    }
    EXPECT_EQ(image.read_file("logo.sys"), "OLD LOGO");
    EXPECT_EQ(temporaries_in(image), std::vector<std::string> {});
    EXPECT_EQ(image.check(), "0");
}

// A folder of many files: looking its logo up, searching it for left-over
// temporary files and putting a file over the logo under a temporary name
// never read it whole, the file takes one mcopy and one mren, and what the
// layer lists afterwards is what the image holds, name for name.
TEST(ImageHonesty, AFolderOfManyFilesIsNotReadWholeForAFewNames)
{
    TempDrives drives({ 'd' });
    DiskImage const image(drives.base() + "/disk.img", ImageKind::PartitionedFat16);
    std::string const many = drives.base() + "/many";
    std::filesystem::create_directories(many);
    for (int i = 0; i < 300; ++i)
        win32::testing::write_host_file(many + "/file" + std::to_string(i) + ".dll", "x");
    win32::testing::write_host_file(many + "/logow.sys", "SHUTTING");
    image.copy_folder_in(many, "WINDOWS");
    drives.map_image(image.path());

    auto const started = std::make_shared<StartedPrograms>();
    {
        win32::ScopedSysCalls calls;
        record_programs(*calls, started);
        EXPECT_EQ(GetFileAttributesA("c:\\windows\\LOGOW.SYS"), DWORD { FILE_ATTRIBUTE_ARCHIVE });
        WIN32_FIND_DATAA found {};
        SetLastError(Untouched);
        EXPECT_EQ(FindFirstFileA("c:\\windows\\~qv?????.tmp", &found), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD { ERROR_FILE_NOT_FOUND });
        for (auto const& run : started->runs) {
            for (std::string const& argument : run)
                EXPECT_TRUE(argument != "::/WINDOWS/" && argument != "::/WINDOWS/*") << run.front() << " " << argument;
        }

        started->runs.clear();
        HANDLE const file = CreateFileA("c:\\windows\\~qv0a1b2.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "NEW LOGO", 8, &written, nullptr));
        EXPECT_TRUE(FlushFileBuffers(file));
        EXPECT_TRUE(CloseHandle(file));
        EXPECT_NE(GetFileAttributesA("c:\\windows\\~qv0a1b2.tmp"), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(MoveFileExA("c:\\windows\\~qv0a1b2.tmp", "c:\\windows\\logow.sys", MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(started->runs.size(), 2u);
        EXPECT_EQ(started->count("mcopy"), 1u);
        EXPECT_EQ(started->count("mren"), 1u);
    }
    EXPECT_EQ(image.read_file("WINDOWS/logow.sys"), "NEW LOGO");
    EXPECT_EQ(read_through_layer("c:\\windows\\logow.sys"), "NEW LOGO");

    // More changes of the layer's own, then the whole listing against the
    // image's.
    EXPECT_TRUE(MoveFileA("c:\\windows\\file7.dll", "c:\\windows\\Seven.DLL"));
    EXPECT_TRUE(MoveFileA("c:\\windows\\file8.dll", "c:\\windows\\EIGHT.DLL"));
    EXPECT_TRUE(DeleteFileA("c:\\windows\\file9.dll"));
    EXPECT_TRUE(CreateDirectoryA("c:\\windows\\system", nullptr));
    EXPECT_TRUE(CopyFileA("c:\\windows\\logow.sys", "c:\\windows\\logos.sys", FALSE));
    std::vector<std::string> listed;
    WIN32_FIND_DATAA found {};
    HANDLE const find = FindFirstFileA("c:\\windows\\*", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
            listed.push_back(std::string("WINDOWS/") + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::vector<std::string> held;
    for (auto const& [path, attributes] : image.entries()) {
        if (path.rfind("WINDOWS/", 0) == 0 && path.find('/', 8) == std::string::npos)
            held.push_back(path);
    }
    std::sort(listed.begin(), listed.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(listed, held);
    EXPECT_EQ(image.check(), "0");
}

}
