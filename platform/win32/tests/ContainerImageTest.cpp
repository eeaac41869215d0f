// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - drives that are container images shown through QEMU: a
// stream-optimised VMDK that is never written, a qcow2 that a running
// QEMU holds, and a run killed while its view is mounted.
#include "platform/win32/Windows.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/testing/ContainerImages.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/ReadThroughLayer.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"
#include "platform/win32/Failure.h"
#include "platform/win32/volumes/qemu/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using win32::TempDrives;
using win32::testing::read_through_layer;
using win32::testing::ContainerKind;
using win32::testing::DiskImage;
using win32::testing::ImageKind;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

#define SKIP_WITHOUT_FUSE()                                                                                            \
    if (std::string const why = win32::testing::why_no_fuse(); !why.empty())                                          \
    GTEST_SKIP() << "FUSE cannot be used here: " << why

struct Made {
    DiskImage raw;
    std::string container;
};

// A FAT16 disk holding two logos, as the container `kind` at
// `drives`/win98.FORMAT, mapped as c: with d: a host folder.
Made make_drive(TempDrives& drives, ContainerKind kind)
{
    DiskImage raw(drives.base() + "/made.img", ImageKind::PartitionedFat16);
    raw.write_file("logo.sys", "START");
    raw.write_file("windows/logow.sys", "SHUTTING");
    std::string const container = drives.base() + "/win98." + win32::testing::format_of(kind);
    win32::testing::make_container(raw, container, kind);
    TempDrives::write_file(drives.host_path('d', "new.bmp"), "NEW");
    drives.map_image(container);
    return { std::move(raw), container };
}

// Whether a program of QEMU's holds the image for writing: the lock it
// takes on the byte that keeps others from writing, looked at without
// taking a lock.
bool qemu_holds(std::string const& container)
{
    int const fd = ::open(container.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 201;
    probe.l_len = 1;
    bool const held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

TEST(ContainerImage, StreamOptimisedVmdkIsShownAndWrittenToNothing)
{
    SKIP_WITHOUT_FUSE();
    TempDrives drives({ 'd' });
    Made const made = make_drive(drives, ContainerKind::VmdkStreamOptimised);
    std::string const before = win32::testing::read_host_file(made.container);

    EXPECT_EQ(GetDriveTypeA("c:\\"), DRIVE_FIXED);
    EXPECT_EQ(read_through_layer("c:\\windows\\logow.sys"), "SHUTTING");
    std::vector<std::pair<char const*, std::function<BOOL()>>> const writes = {
        { "CopyFileA", [] { return CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE); } },
        { "DeleteFileA", [] { return DeleteFileA("c:\\windows\\logow.sys"); } },
        { "CreateDirectoryA", [] { return CreateDirectoryA("c:\\temp", nullptr); } },
        { "MoveFileA", [] { return MoveFileA("c:\\logo.sys", "c:\\logo.old"); } },
    };
    for (auto const& [name, call] : writes) {
        SetLastError(Untouched);
        EXPECT_EQ(outcome(static_cast<DWORD>(call())), (Outcome { FALSE, ERROR_WRITE_PROTECT })) << name;
        std::string const notice = win32::last_failure().sentence;
        ASSERT_FALSE(notice.empty()) << name;
        EXPECT_NE(notice.find(made.container), std::string::npos) << notice;
        EXPECT_NE(notice.find("stream-optimised VMware VMDK image"), std::string::npos) << notice;
        EXPECT_NE(notice.find("written once"), std::string::npos) << notice;
    }
    EXPECT_EQ(read_through_layer("c:\\logo.sys"), "START");
    EXPECT_TRUE(win32::testing::read_host_file(made.container) == before) << "the image changed";
}

// A virtual machine on the image: QEMU itself, paused before it boots
// (no KVM needed), or where it is not installed the storage daemon
// writing, which takes the same locks.
class RunningQemu {
public:
    RunningQemu(std::string const& container, ContainerKind kind)
    {
        std::string const drive = "file=" + container + ",format=" + win32::testing::format_of(kind);
        std::vector<std::string> arguments = { "qemu-system-x86_64", "-nographic", "-nodefaults", "-S", "-accel", "tcg",
            "-monitor", "none", "-serial", "none", "-drive", drive };
        std::vector<char*> argv;
        for (auto const& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        // Running once it holds the image's locks.
        for (int i = 0; m_pid > 0 && i < 5000 && !qemu_holds(container); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~RunningQemu()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    RunningQemu(RunningQemu const&) = delete;
    RunningQemu& operator=(RunningQemu const&) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

TEST(ContainerImage, Qcow2ThatQemuRunsOnIsReadAndNotWritten)
{
    SKIP_WITHOUT_FUSE();
    if (win32::testing::run_program({ "qemu-system-x86_64", "--version" }) != 0)
        GTEST_SKIP() << "qemu-system-x86_64 is not installed";
    TempDrives drives({ 'd' });
    Made const made = make_drive(drives, ContainerKind::Qcow2);
    {
        RunningQemu const machine(made.container, ContainerKind::Qcow2);
        ASSERT_GT(machine.pid(), 0);
        ASSERT_TRUE(qemu_holds(made.container)) << "the machine does not hold the image";
        std::string const before = win32::testing::read_host_file(made.container);
        // Shown while the machine runs, read-only.
        EXPECT_EQ(read_through_layer("c:\\logo.sys"), "START");
        for (auto const& call : std::vector<std::function<BOOL()>> {
                 [] { return CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE); },
                 [] { return DeleteFileA("c:\\windows\\logow.sys"); } }) {
            SetLastError(Untouched);
            EXPECT_EQ(outcome(static_cast<DWORD>(call())), (Outcome { FALSE, ERROR_SHARING_VIOLATION }));
            std::string const notice = win32::last_failure().sentence;
            ASSERT_FALSE(notice.empty());
            EXPECT_NE(notice.find(made.container), std::string::npos) << notice;
            EXPECT_NE(notice.find("qemu-system-x86, process " + std::to_string(machine.pid())), std::string::npos)
                << notice;
            EXPECT_NE(notice.find("Shut the virtual machine down first"), std::string::npos) << notice;
        }
        EXPECT_EQ(read_through_layer("c:\\windows\\logow.sys"), "SHUTTING");
        EXPECT_TRUE(win32::testing::read_host_file(made.container) == before) << "the image changed under the machine";
    }
    // Once the machine is shut down, the same write goes through, and QEMU's
    // lock is the program's now.
    EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE));
    EXPECT_TRUE(qemu_holds(made.container));
    DiskImage const back
        = win32::testing::converted(made.container, ContainerKind::Qcow2, made.raw, drives.base() + "/back.img");
    EXPECT_EQ(back.read_file("logo.sys"), "NEW");
    EXPECT_EQ(back.check(), "0");
}

// Whether a view of the run `run` is mounted in the folder.
bool mounted_for(std::string const& folder, pid_t run)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        if (line.find(" " + folder + "/" + std::to_string(run) + "-") != std::string::npos)
            return true;
    }
    return false;
}

// A run killed while its view is mounted, at a moment of its writes: the
// next start takes the view away and stops its daemon, and the image is
// whole, with the logo as it was or as it was being written.
TEST(ContainerImage, TheNextStartAfterAKillLeavesNoMountAndAWholeImage)
{
    SKIP_WITHOUT_FUSE();
    std::string why;
    std::string const folder = win32::runtime_folder(why);
    ASSERT_FALSE(folder.empty()) << why;
    std::mt19937 random(20261224);
    for (int kill = 0; kill < 4; ++kill) {
        TempDrives drives({ 'd' });
        Made const made = make_drive(drives, ContainerKind::Qcow2);
        std::string const big(300 * 1024, 'B');
        TempDrives::write_file(drives.host_path('d', "big.bmp"), big);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t const run = ::fork();
        if (run == 0) {
            ::close(ready[0]);
            bool const shown = read_through_layer("c:\\logo.sys") == "START";
            [[maybe_unused]] auto const put = ::write(ready[1], shown ? "y" : "n", 1);
            for (;;) {
                CopyFileA("d:\\big.bmp", "c:\\logo.sys", FALSE);
                CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE);
            }
        }
        ::close(ready[1]);
        char answer = 'n';
        [[maybe_unused]] auto const got = ::read(ready[0], &answer, 1);
        ::close(ready[0]);
        EXPECT_EQ(answer, 'y');
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 120)(random)));
        ::kill(run, SIGKILL);
        int status = 0;
        ::waitpid(run, &status, 0);
        // The next start comes later than a program the killed run was
        // starting takes to get going (a daemon, whose start then finishes
        // on its own).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        win32::sweep_runtime_folder(folder);
        EXPECT_FALSE(mounted_for(folder, run)) << "a view is still mounted after kill " << kill;
        for (auto const& entry : std::filesystem::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().rfind(std::to_string(run) + "-", 0), 0u) << entry.path();
        EXPECT_EQ(win32::testing::qemu_check(made.container, ContainerKind::Qcow2), "0") << "after kill " << kill;
        DiskImage const back
            = win32::testing::converted(made.container, ContainerKind::Qcow2, made.raw, drives.base() + "/back.img");
        std::string const logo = back.read_file("logo.sys");
        EXPECT_TRUE(logo == "START" || logo == "NEW" || logo == big) << "a logo of " << logo.size() << " bytes";
        EXPECT_EQ(back.check(), "0") << "after kill " << kill;
    }
}

}
