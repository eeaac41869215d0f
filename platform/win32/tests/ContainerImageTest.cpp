// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - drives that are container images shown through QEMU: a
// stream-optimised VMDK that is never written, a virtual machine started
// while the drive is shown, a daemon killed under the program, and a run
// killed while its view is mounted.
#include "platform/win32/Windows.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/ContainerImages.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/ReadThroughLayer.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"
#include "platform/win32/Failure.h"
#include "platform/win32/volumes/VolumeRegistry.h"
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
#include <tuple>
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

// Whether qemu-img opens the image as a program that writes it would,
// without "-U": nobody holds QEMU's write lock on it.
bool qemu_img_opens(std::string const& container)
{
    std::string output;
    return win32::testing::run_program({ "qemu-img", "info", container }, &output) == 0;
}

// A machine started while the program shows the drive: it boots, the
// program's changes are refused naming it, and once it is shut down a
// change goes through in the same run and the image is let go again.
TEST(ContainerImage, AMachineStartsWhileTheDriveIsShownAndAChangeWaitsForItsEnd)
{
    SKIP_WITHOUT_FUSE();
    if (win32::testing::run_program({ "qemu-system-x86_64", "--version" }) != 0)
        GTEST_SKIP() << "qemu-system-x86_64 is not installed";
    for (ContainerKind const kind : { ContainerKind::Qcow2, ContainerKind::Vdi }) {
        SCOPED_TRACE(win32::testing::name_of(kind));
        TempDrives drives({ 'd' });
        Made const made = make_drive(drives, kind);
        // Shown: the daemon that read it is still up, as in the middle of
        // the start-up, and takes no lock a machine would meet.
        EXPECT_EQ(read_through_layer("c:\\logo.sys"), "START");
        {
            RunningQemu const machine(made.container, kind);
            ASSERT_GT(machine.pid(), 0);
            ASSERT_TRUE(qemu_holds(made.container)) << "the machine did not start on the image";
            std::string const before = win32::testing::read_host_file(made.container);
            EXPECT_EQ(read_through_layer("c:\\logo.sys"), "START");
            for (auto const& call : std::vector<std::function<BOOL()>> {
                     [] { return CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE); },
                     [] { return DeleteFileA("c:\\windows\\logow.sys"); } }) {
                SetLastError(Untouched);
                EXPECT_EQ(outcome(static_cast<DWORD>(call())), (Outcome { FALSE, ERROR_SHARING_VIOLATION }));
                std::string const notice = win32::last_failure().sentence;
                ASSERT_FALSE(notice.empty());
                EXPECT_NE(notice.find(made.container), std::string::npos) << notice;
                EXPECT_NE(notice.find("(qemu-system-x86_64, process " + std::to_string(machine.pid())), std::string::npos)
                    << notice;
                EXPECT_NE(notice.find("Shut the virtual machine down first"), std::string::npos) << notice;
            }
            win32::let_images_go();
            EXPECT_EQ(read_through_layer("c:\\windows\\logow.sys"), "SHUTTING");
            EXPECT_TRUE(win32::testing::read_host_file(made.container) == before)
                << "the image changed under the machine";
        }
        // Shut down: the same write goes through, with QEMU's lock while it
        // is written, and the image is let go when the work is done.
        EXPECT_TRUE(CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE));
        EXPECT_TRUE(qemu_holds(made.container));
        win32::let_images_go();
        EXPECT_FALSE(qemu_holds(made.container));
        EXPECT_TRUE(qemu_img_opens(made.container));
        EXPECT_EQ(win32::testing::qemu_check(made.container, kind), "0");
        DiskImage const back = win32::testing::converted(made.container, kind, made.raw, drives.base() + "/back.img");
        EXPECT_EQ(back.read_file("logo.sys"), "NEW");
        EXPECT_EQ(back.check(), "0");
    }
}

// A file of /proc, empty when its process is gone meanwhile.
std::string read_proc_file(std::filesystem::path const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// The daemons of this process's that show images.
std::vector<pid_t> own_daemons()
{
    std::vector<pid_t> found;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        pid_t parent = 0;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0)
                parent = std::atoi(line.c_str() + 5);
        }
        std::string command_line;
        if (parent == ::getpid())
            command_line = read_proc_file(entry.path() / "cmdline");
        if (parent == ::getpid() && command_line.find("qemu-storage-daemon") != std::string::npos)
            found.push_back(std::atoi(name.c_str()));
    }
    return found;
}

// Kills a daemon, and waits until it is gone: a zombie, until the layer
// looks.
void kill_daemon(pid_t daemon)
{
    ::kill(daemon, SIGKILL);
    std::string stat;
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in("/proc/" + std::to_string(daemon) + "/stat");
        std::getline(in, stat);
        if (stat.find(") Z") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A daemon killed while the program uses the drive, reading or writing:
// the next call starts another, and the logo is written.
TEST(ContainerImage, ADaemonThatIsGoneIsStartedAgain)
{
    SKIP_WITHOUT_FUSE();
    TempDrives drives({ 'd' });
    Made const made = make_drive(drives, ContainerKind::Qcow2);
    TempDrives::write_file(drives.host_path('d', "other.bmp"), "OTHER");
    EXPECT_EQ(read_through_layer("c:\\logo.sys"), "START");
    for (auto const& [name, source, written] : { std::tuple { "read-only", "d:\\new.bmp", "NEW" },
             std::tuple { "writable", "d:\\other.bmp", "OTHER" } }) {
        std::vector<pid_t> const daemons = own_daemons();
        ASSERT_EQ(daemons.size(), 1u) << name;
        kill_daemon(daemons.front());
        EXPECT_TRUE(CopyFileA(source, "c:\\logo.sys", FALSE)) << name << ": " << GetLastError() << " "
                                                             << win32::last_failure().sentence;
        EXPECT_EQ(read_through_layer("c:\\logo.sys"), written) << name;
    }
    // Gone, and no other can be started: the write fails, saying that
    // QEMU could not open the image and why.
    {
        std::vector<pid_t> const daemons = own_daemons();
        ASSERT_EQ(daemons.size(), 1u);
        kill_daemon(daemons.front());
        win32::ScopedSysCalls calls;
        calls->spawn = [spawn = calls->spawn](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                           posix_spawnattr_t const* attributes, char* const* argv, char* const* envp) {
            if (std::string(file) == "setpriv")
                return ENOENT;
            return spawn(pid, file, actions, attributes, argv, envp);
        };
        EXPECT_FALSE(CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE));
        std::string const notice = win32::last_failure().sentence;
        ASSERT_FALSE(notice.empty());
        EXPECT_NE(notice.find("QEMU cannot open the disk image " + made.container), std::string::npos) << notice;
        EXPECT_NE(notice.find("cannot be started: No such file or directory"), std::string::npos) << notice;
    }
    win32::let_images_go();
    EXPECT_TRUE(own_daemons().empty());
    EXPECT_EQ(win32::testing::qemu_check(made.container, ContainerKind::Qcow2), "0");
    DiskImage const back = win32::testing::converted(made.container, ContainerKind::Qcow2, made.raw, drives.base() + "/back.img");
    EXPECT_EQ(back.read_file("logo.sys"), "OTHER");
    EXPECT_EQ(back.check(), "0");
}

// Whether a daemon of the run `run` still shows an image.
bool daemon_of(pid_t run)
{
    std::string const marker = "-" + std::to_string(run) + "-";
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        std::string const command_line = read_proc_file(entry.path() / "cmdline");
        if (command_line.find("qemu-storage-daemon") != std::string::npos
            && command_line.find("/" + std::to_string(run) + "-") != std::string::npos)
            return true;
    }
    return false;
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

// A run killed while it writes, with no chance to stop its daemon: the
// daemon ends with it, so that within two seconds QEMU's lock is gone and
// no daemon or mount of the run is left, with no other run's sweep.
TEST(ContainerImage, ADaemonEndsWithTheRunThatStartedItEvenKilled)
{
    SKIP_WITHOUT_FUSE();
    std::string why;
    std::string const folder = win32::runtime_folder(why);
    ASSERT_FALSE(folder.empty()) << why;
    TempDrives drives({ 'd' });
    Made const made = make_drive(drives, ContainerKind::Qcow2);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t const run = ::fork();
    if (run == 0) {
        ::close(ready[0]);
        bool const written = CopyFileA("d:\\new.bmp", "c:\\logo.sys", FALSE);
        [[maybe_unused]] auto const put = ::write(ready[1], written ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 'n';
    [[maybe_unused]] auto const got = ::read(ready[0], &answer, 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    ASSERT_TRUE(qemu_holds(made.container)) << "the run does not hold the image while it writes";
    ::kill(run, SIGKILL);
    int status = 0;
    ::waitpid(run, &status, 0);
    auto const killed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - killed < std::chrono::seconds(2)
        && (qemu_holds(made.container) || daemon_of(run) || mounted_for(folder, run)))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(daemon_of(run));
    EXPECT_FALSE(mounted_for(folder, run));
    EXPECT_TRUE(qemu_img_opens(made.container));
    EXPECT_EQ(win32::testing::qemu_check(made.container, ContainerKind::Qcow2), "0");
    DiskImage const back = win32::testing::converted(made.container, ContainerKind::Qcow2, made.raw, drives.base() + "/back.img");
    EXPECT_EQ(back.read_file("logo.sys"), "NEW");
    win32::sweep_runtime_folder(folder);
}

}
