// SPDX-License-Identifier: GPL-3.0-or-later
// The fault sweep: the start-up, a confirm of three logos and a restore, each
// run again and again with one system call failing, the first, then the
// second, and so on until the operation runs through without meeting the
// fault; for a full disk, a failing disk and a refusal. Every entry of the
// system-call seam can be the one that fails: the calls on host files, on
// the disk image, the in-use check's and the starting and waiting for the
// mtools programs. It runs with c: a host folder and with c: a FAT disk
// image (LogoDrive.h); on the image with a full and a failing disk only,
// since each of its runs starts programs and the sweep makes thousands.
// After every run the program's promises must hold (LogoDrive.h), a run that
// reported nothing must have done all its work, and the next start must
// leave no temporary file behind.
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "store/tests/FakeView.h"
#include "store/tests/LogoDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

using store::Slot;
using store::tests::Bytes;
using store::tests::DriveKind;
using store::tests::FreshRun;
using store::tests::LogoDrive;

enum class Operation {
    StartUp,
    Confirm,
    Restore,
};

struct SweepCase {
    char const* name;
    DriveKind drive;
    Operation operation;
    int error;
    // The run then ends by Exit, which leaves the exit marker only when it
    // left nothing behind, so that the next start need not look.
    bool ends_by_exit = false;
};

void PrintTo(SweepCase const& sweep, std::ostream* out)
{
    *out << name_of(sweep.drive) << sweep.name;
}

// Counts every call through the seam and fails the one numbered `fail_at`
// as the host fails it: -1 or null with `error` in errno, an empty string
// for the calls that give a path, the error number from a spawn. A close or
// closedir that fails still closes, and a waitpid that fails has still
// waited, as on the host (where it fails only for a child that has ended
// unseen or is not one). getpid and geteuid cannot fail.
struct Fault {
    long fail_at;
    int error;
    long calls = 0;
    bool hit = false;
    // The number of the first call of each entry of the seam.
    std::map<std::string, long> first_calls {};

    bool strikes(char const* entry)
    {
        first_calls.try_emplace(entry, calls + 1);
        if (++calls != fail_at)
            return false;
        hit = true;
        errno = error;
        return true;
    }
};

void install(win32::SysCalls& calls, std::shared_ptr<Fault> const& fault)
{
    auto failing = [fault](char const* entry, auto real, auto failure) {
        return [fault, entry, real, failure](auto... arguments) {
            if (fault->strikes(entry))
                return failure;
            return real(arguments...);
        };
    };
    auto failing_after = [fault](char const* entry, auto real) {
        return [fault, entry, real](auto... arguments) {
            auto const result = real(arguments...);
            return fault->strikes(entry) ? decltype(result) { -1 } : result;
        };
    };
    calls.open = failing("open", calls.open, -1);
    calls.read = failing("read", calls.read, ssize_t { -1 });
    calls.write = failing("write", calls.write, ssize_t { -1 });
    calls.fsync = failing("fsync", calls.fsync, -1);
    calls.stat = failing("stat", calls.stat, -1);
    calls.lstat = failing("lstat", calls.lstat, -1);
    calls.fstat = failing("fstat", calls.fstat, -1);
    calls.fstatat = failing("fstatat", calls.fstatat, -1);
    calls.dirfd = failing("dirfd", calls.dirfd, -1);
    calls.rename = failing("rename", calls.rename, -1);
    calls.unlink = failing("unlink", calls.unlink, -1);
    calls.mkdir = failing("mkdir", calls.mkdir, -1);
    calls.rmdir = failing("rmdir", calls.rmdir, -1);
    calls.chmod = failing("chmod", calls.chmod, -1);
    calls.opendir = failing("opendir", calls.opendir, static_cast<DIR*>(nullptr));
    calls.readdir = failing("readdir", calls.readdir, static_cast<struct dirent*>(nullptr));
    calls.pread = failing("pread", calls.pread, ssize_t { -1 });
    calls.lseek = failing("lseek", calls.lseek, off_t { -1 });
    calls.fcntl = failing("fcntl", calls.fcntl, -1);
    calls.fcntl_lock = failing("fcntl_lock", calls.fcntl_lock, -1);
    calls.flock = failing("flock", calls.flock, -1);
    calls.statfs = failing("statfs", calls.statfs, -1);
    calls.access = failing("access", calls.access, -1);
    calls.openat = failing("openat", calls.openat, -1);
    calls.fdopendir = failing("fdopendir", calls.fdopendir, static_cast<DIR*>(nullptr));
    calls.readlink = failing("readlink", calls.readlink, ssize_t { -1 });
    calls.symlink = failing("symlink", calls.symlink, -1);
    calls.realpath = failing("realpath", calls.realpath, std::string());
    calls.getcwd = failing("getcwd", calls.getcwd, std::string());
    calls.memfd_create = failing("memfd_create", calls.memfd_create, -1);
    calls.spawn = [fault, real = calls.spawn](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                      posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
        if (fault->strikes("spawn"))
            return fault->error;
        return real(pid, file, actions, attributes, argv, envp);
    };
    calls.waitpid = failing_after("waitpid", calls.waitpid);
    calls.close = failing_after("close", calls.close);
    calls.closedir = failing_after("closedir", calls.closedir);
}

// On the image every call of an operation is one of a few thousand, most of
// them the same few for each mtools program started, and each run takes
// most of a second: the sweep fails the first call of each entry of the
// seam and every call at a stride that gives some sixty runs besides.
// QUORVANE_SWEEP_STRIDE=1 fails every call (a quarter of an hour for each
// operation).
long image_stride(long calls)
{
    if (char const* const value = std::getenv("QUORVANE_SWEEP_STRIDE"))
        return std::max(1L, std::atol(value));
    return std::max(1L, calls / 60);
}

Bytes logo(int variant)
{
    return vcl::testing::build_bitmap(
        16, 20, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 5 + y * 11 + variant * 37) % 256); });
}

std::string error_of(std::function<void()> const& step)
{
    try {
        step();
    } catch (rtl::Exception const& error) {
        return error.Message();
    }
    return "";
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryPromiseHoldsWhicheverCallFails)
{
    SweepCase const& sweep = GetParam();
    // What reaches the disk is not what the sweep checks: no flush waits.
    win32::ScopedSysCalls no_flushing;
    no_flushing->fsync = [](int) { return 0; };
    // The run with no fault at all (call 0) tells the image's sweep where
    // each entry of the seam is first called.
    bool const every_call = sweep.drive == DriveKind::HostFolder;
    std::set<long> to_fail;
    long runs = 0;
    for (long fail_at = every_call ? 1 : 0;;) {
        SCOPED_TRACE(testing::Message() << "call " << fail_at << " fails with " << std::strerror(sweep.error));
        ASSERT_LT(fail_at, 20000) << "the operation never runs through";
        LogoDrive drive(sweep.drive, { logo(1), logo(2), logo(3) }, logo(42));
        FreshRun run;
        if (sweep.operation != Operation::StartUp) {
            ASSERT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), "");
        }
        if (sweep.operation == Operation::Restore) {
            for (Slot slot : { Slot::StartUp, Slot::Shutting, Slot::Off })
                run.logo_store.MarkLogo(slot);
            run.view.chosen_file = drive.chosen_path();
            ASSERT_EQ(error_of([&] { run.logo_store.Confirm(); }), "");
        }
        for (Slot slot : { Slot::StartUp, Slot::Shutting, Slot::Off })
            run.logo_store.MarkLogo(slot);
        run.view.chosen_file = drive.chosen_path();

        auto const fault = std::make_shared<Fault>(Fault { fail_at, sweep.error });
        std::string reported;
        {
            win32::ScopedSysCalls calls;
            install(*calls, fault);
            reported = error_of([&] {
                switch (sweep.operation) {
                case Operation::StartUp: run.logo_store.StartUpRefresh(); break;
                case Operation::Confirm: run.logo_store.Confirm(); break;
                case Operation::Restore: run.logo_store.RestoreBackups(); break;
                }
            });
        }
        ++runs;
        for (std::string const& broken : drive.broken_promises())
            ADD_FAILURE() << broken << " (reported: \"" << reported << "\")";
        // A run that reported nothing did all its work.
        if (reported.empty() && sweep.operation == Operation::StartUp) {
            EXPECT_TRUE(drive.backup_is_whole());
        }
        if (reported.empty() && sweep.operation == Operation::Confirm) {
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(drive.read_logo(i), drive.chosen) << "slot " << i;
        }

        if (sweep.ends_by_exit) {
            run.logo_store.CloseDown();
            if (std::filesystem::exists(drive.home_host("logoexit.dat"))) {
                EXPECT_EQ(drive.temporaries(), std::vector<std::string> {})
                    << "the run left the exit marker and a temporary file (reported: \"" << reported << "\")";
            }
        }

        // The next run starts afresh in the home folder.
        ASSERT_TRUE(SetCurrentDirectoryA(drive.home_dir().c_str()));
        FreshRun next;
        EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), "");
        EXPECT_EQ(drive.temporaries(), std::vector<std::string> {});
        EXPECT_TRUE(drive.backup_is_whole());
        if (HasFailure())
            break;
        if (every_call) {
            if (!fault->hit)
                break;
            ++fail_at;
            continue;
        }
        if (fail_at == 0) {
            long const stride = image_stride(fault->calls);
            for (long call = 1; call <= fault->calls; call += stride)
                to_fail.insert(call);
            for (auto const& [entry, call] : fault->first_calls)
                to_fail.insert(call);
            RecordProperty("calls", std::to_string(fault->calls));
            RecordProperty("entries", std::to_string(fault->first_calls.size()));
        }
        auto const next_call = to_fail.upper_bound(fail_at);
        if (next_call == to_fail.end())
            break;
        fail_at = *next_call;
    }
    RecordProperty("runs", std::to_string(runs));
}

SweepCase const sweeps[] = {
    { "StartUpOnAFullDisk", DriveKind::HostFolder, Operation::StartUp, ENOSPC },
    { "StartUpOnAFailingDisk", DriveKind::HostFolder, Operation::StartUp, EIO },
    { "StartUpRefused", DriveKind::HostFolder, Operation::StartUp, EACCES },
    { "ConfirmOnAFullDisk", DriveKind::HostFolder, Operation::Confirm, ENOSPC },
    { "ConfirmOnAFailingDisk", DriveKind::HostFolder, Operation::Confirm, EIO },
    { "ConfirmRefused", DriveKind::HostFolder, Operation::Confirm, EACCES },
    { "RestoreOnAFullDisk", DriveKind::HostFolder, Operation::Restore, ENOSPC },
    { "RestoreOnAFailingDisk", DriveKind::HostFolder, Operation::Restore, EIO },
    { "RestoreRefused", DriveKind::HostFolder, Operation::Restore, EACCES },
    { "StartUpOnAFailingDiskThenExit", DriveKind::HostFolder, Operation::StartUp, EIO, true },
    { "ConfirmOnAFailingDiskThenExit", DriveKind::HostFolder, Operation::Confirm, EIO, true },
    { "RestoreOnAFailingDiskThenExit", DriveKind::HostFolder, Operation::Restore, EIO, true },
    { "StartUpOnAFullDisk", DriveKind::FatImage, Operation::StartUp, ENOSPC },
    { "StartUpOnAFailingDisk", DriveKind::FatImage, Operation::StartUp, EIO, true },
    { "ConfirmOnAFullDisk", DriveKind::FatImage, Operation::Confirm, ENOSPC },
    { "ConfirmOnAFailingDisk", DriveKind::FatImage, Operation::Confirm, EIO, true },
    { "RestoreOnAFullDisk", DriveKind::FatImage, Operation::Restore, ENOSPC },
    { "RestoreOnAFailingDisk", DriveKind::FatImage, Operation::Restore, EIO, true },
};

INSTANTIATE_TEST_SUITE_P(Store, FaultSweep, ::testing::ValuesIn(sweeps),
    [](testing::TestParamInfo<SweepCase> const& sweep) {
        return std::string(name_of(sweep.param.drive)) + sweep.param.name;
    });

}
