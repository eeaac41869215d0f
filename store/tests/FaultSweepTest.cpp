// SPDX-License-Identifier: GPL-3.0-or-later
// The fault sweep: the start-up, a confirm of three logos and a restore, each
// run again and again with one system call failing, the first, then the
// second, and so on until the operation runs through without meeting the
// fault. One table of cases says, for each, the drive c: is (a host folder
// or a FAT disk image, LogoDrive.h), the error, and which calls through the
// system-call seam may be the one that fails: every entry of the seam (the
// calls on host files, on the disk image, the in-use check's and the
// starting and waiting for the mtools programs), or on the image only its
// flushes (fsync: a flush that fails must fail the step that wrote), only
// the starts of the mtools programs, or the calls on files. On a folder and
// for the image's narrower kinds every call is failed in turn; with every
// entry on the image a sample is (image_stride), since each of its runs
// starts programs and the whole sweep would be tens of thousands of runs.
// After every run the program's promises must hold (LogoDrive.h: among them
// every logo old or chosen, the backup whole or absent, and fsck.fat finding
// the image's file system sound), a run that reported nothing must have done
// all its work, and the next start must report nothing and leave no
// temporary file behind.
//
// With two drives and one home (a user whose c: is one virtual machine's
// disk, later another's), the second drive's start is the operation swept:
// its first start, which makes its backup, and a later one, after its logos
// were replaced. Whichever call fails, the drive never gets a second backup,
// and a restore afterwards puts back the logos of its first.
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"
#include "store/tests/LogoDrive.h"
#include "store/tests/TwoDrives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using store::Slot;
using store::tests::Bytes;
using store::tests::DriveKind;
using store::tests::error_of;
using store::tests::FreshRun;
using store::tests::LogoDrive;
using store::tests::NoError;
using win32::TempDrives;
using win32::testing::ImageKind;

enum class Operation {
    StartUp,
    Confirm,
    Restore,
};

// The entries of the seam whose calls may be the one that fails.
enum class Entries {
    All,
    Flushes,
    ProgramStarts,
    // The calls on files and the starts of programs: open, read, write,
    // fsync, stat, fstat, pread, lseek, memfd_create, fcntl, access, rename,
    // unlink, mkdir, spawn.
    Files,
};

// Which of those calls fail in turn.
enum class Calls {
    Every,
    // The first call of each entry and every call at a stride
    // (image_stride).
    Sampled,
};

// The disk image c: is, when it is one.
struct Disk {
    ImageKind kind = ImageKind::PartitionedFat16;
    // Whether it holds the user's c:\temp besides the logos.
    bool users_temp = true;
};

// The home and its drives.
enum class Home {
    // c: holds the logos and, on a folder, the home too.
    OneDrive,
    // The home on a drive of its own, h:, used with two drives for c: in
    // turn, the first backed up and its logos replaced; the second drive's
    // start is swept.
    SecondDriveFirstStart,
    // As above, the second drive backed up and its logos replaced too
    // before the start swept.
    SecondDriveLaterStart,
};

struct SweepCase {
    char const* name;
    DriveKind drive;
    Operation operation;
    int error;
    Entries entries = Entries::All;
    Calls calls = Calls::Every;
    Disk image {};
    // The run then ends by Exit, which leaves the exit marker only when it
    // left nothing behind, so that the next start need not look.
    bool ends_by_exit = false;
    Home home = Home::OneDrive;
};

std::string name_of(SweepCase const& sweep)
{
    return std::string(name_of(sweep.drive)) + sweep.name;
}

void PrintTo(SweepCase const& sweep, std::ostream* out)
{
    *out << name_of(sweep);
}

bool swept(Entries entries, std::string_view entry)
{
    switch (entries) {
    case Entries::All: return true;
    case Entries::Flushes: return entry == "fsync";
    case Entries::ProgramStarts: return entry == "spawn";
    case Entries::Files:
        for (std::string_view file_call : { "open", "read", "write", "fsync", "stat", "fstat", "pread", "lseek",
                 "memfd_create", "fcntl", "access", "rename", "unlink", "mkdir", "spawn" })
            if (entry == file_call)
                return true;
        return false;
    }
    return false;
}

// Counts every call of the entries swept and fails the one numbered
// `fail_at` as the host fails it: -1 or null with `error` in errno, an empty
// string for the calls that give a path, the error number from a spawn. A
// close or closedir that fails still closes, and a waitpid that fails has
// still waited, as on the host (where it fails only for a child that has
// ended unseen or is not one). getpid and geteuid cannot fail.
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

void install(win32::SysCalls& calls, Entries entries, std::shared_ptr<Fault> const& fault)
{
    // Each entry swept is wrapped; the others are left as they are.
    auto fail = [entries, fault](char const* entry, auto& call, auto failure) {
        if (!swept(entries, entry))
            return;
        call = [fault, entry, real = call, failure](auto... arguments) {
            if (fault->strikes(entry))
                return failure;
            return real(arguments...);
        };
    };
    auto fail_after = [entries, fault](char const* entry, auto& call) {
        if (!swept(entries, entry))
            return;
        call = [fault, entry, real = call](auto... arguments) {
            auto const result = real(arguments...);
            return fault->strikes(entry) ? decltype(result) { -1 } : result;
        };
    };
    fail("open", calls.open, -1);
    fail("read", calls.read, ssize_t { -1 });
    fail("write", calls.write, ssize_t { -1 });
    fail("fsync", calls.fsync, -1);
    fail("stat", calls.stat, -1);
    fail("lstat", calls.lstat, -1);
    fail("fstat", calls.fstat, -1);
    fail("fstatat", calls.fstatat, -1);
    fail("dirfd", calls.dirfd, -1);
    fail("rename", calls.rename, -1);
    fail("unlink", calls.unlink, -1);
    fail("mkdir", calls.mkdir, -1);
    fail("rmdir", calls.rmdir, -1);
    fail("chmod", calls.chmod, -1);
    fail("opendir", calls.opendir, static_cast<DIR*>(nullptr));
    fail("readdir", calls.readdir, static_cast<struct dirent*>(nullptr));
    fail("pread", calls.pread, ssize_t { -1 });
    fail("lseek", calls.lseek, off_t { -1 });
    fail("fcntl", calls.fcntl, -1);
    fail("fcntl_lock", calls.fcntl_lock, -1);
    fail("flock", calls.flock, -1);
    fail("statfs", calls.statfs, -1);
    fail("access", calls.access, -1);
    fail("openat", calls.openat, -1);
    fail("fdopendir", calls.fdopendir, static_cast<DIR*>(nullptr));
    fail("readlink", calls.readlink, ssize_t { -1 });
    fail("symlink", calls.symlink, -1);
    fail("realpath", calls.realpath, std::string());
    fail("getcwd", calls.getcwd, std::string());
    fail("memfd_create", calls.memfd_create, -1);
    if (swept(entries, "spawn")) {
        calls.spawn = [fault, real = calls.spawn](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                          posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
            if (fault->strikes("spawn"))
                return fault->error;
            return real(pid, file, actions, attributes, argv, envp);
        };
    }
    fail_after("waitpid", calls.waitpid);
    fail_after("close", calls.close);
    fail_after("closedir", calls.closedir);
}

// On the image every call of an operation is one of a few hundred, most of
// them the same few for each mtools program started, and each run takes
// tens of milliseconds: a sampled sweep fails the first call of each entry
// of the seam and every call at a stride that gives some sixty runs
// besides. QUORVANE_SWEEP_STRIDE=1 fails every call.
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

// The operation, with the calls of the sweep's entries counted by `fault`
// and the one it names failing; what it reported.
std::string with_fault(SweepCase const& sweep, std::shared_ptr<Fault> const& fault, std::function<void()> const& operation)
{
    win32::ScopedSysCalls calls;
    install(*calls, sweep.entries, fault);
    return error_of(operation);
}

// One run on one drive, the sweep's call failing.
void run_on_one_drive(SweepCase const& sweep, std::shared_ptr<Fault> const& fault)
{
    LogoDrive drive(sweep.drive, { logo(1), logo(2), logo(3) }, logo(42), sweep.image.kind, sweep.image.users_temp);
    FreshRun run;
    if (sweep.operation != Operation::StartUp) {
        ASSERT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), NoError);
    }
    if (sweep.operation == Operation::Restore) {
        for (Slot slot : { Slot::StartUp, Slot::Shutting, Slot::Off })
            run.logo_store.MarkLogo(slot);
        run.view.chosen_file = drive.chosen_path();
        ASSERT_EQ(error_of([&] { run.logo_store.Confirm(); }), NoError);
    }
    for (Slot slot : { Slot::StartUp, Slot::Shutting, Slot::Off })
        run.logo_store.MarkLogo(slot);
    run.view.chosen_file = drive.chosen_path();

    std::string const reported = with_fault(sweep, fault, [&] {
        switch (sweep.operation) {
        case Operation::StartUp: run.logo_store.StartUpRefresh(); break;
        case Operation::Confirm: run.logo_store.Confirm(); break;
        case Operation::Restore: run.logo_store.RestoreBackups(); break;
        }
    });
    SCOPED_TRACE("reported: \"" + reported + "\"");
    std::vector<std::string> const broken = drive.broken_promises();
    for (std::string const& promise : broken)
        ADD_FAILURE() << promise;
    // A run that reported nothing did all its work.
    if (reported == NoError && sweep.operation == Operation::StartUp) {
        EXPECT_TRUE(std::filesystem::is_directory(drive.home_host("original")) && broken.empty())
            << "the start-up reported nothing and made no whole backup";
    }
    if (reported == NoError && sweep.operation == Operation::Confirm) {
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(drive.read_logo(i), drive.chosen) << "slot " << i << " was not replaced, and nothing was reported";
    }

    if (sweep.ends_by_exit) {
        run.logo_store.CloseDown();
        if (std::filesystem::exists(drive.home_host("logoexit.dat"))) {
            EXPECT_EQ(drive.temporaries(), std::vector<std::string> {})
                << "the run left the exit marker and a temporary file";
        }
    }

    // The next run starts afresh in the home folder.
    ASSERT_TRUE(SetCurrentDirectoryA(drive.home_dir().c_str()));
    FreshRun next;
    EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), NoError) << "the next start";
    EXPECT_EQ(drive.temporaries(), std::vector<std::string> {});
    EXPECT_TRUE(drive.backup_is_whole());
}

// One run with two drives and one home, the sweep's call failing in the
// second drive's start; then the user goes on with the second drive as a
// user would: a confirm, a new start, and a restore at the end.
void run_on_two_drives(SweepCase const& sweep, std::shared_ptr<Fault> const& fault)
{
    using namespace store::tests;
    TwoDrives two(sweep.drive == DriveKind::FatImage ? std::optional(sweep.image.kind) : std::nullopt);
    Logos const first_originals = { bitmap(1), bitmap(2), bitmap(3) };
    Logos const second_originals = { std::nullopt, bitmap(5), bitmap(6) };
    Logos const chosen = { bitmap(42), bitmap(42), bitmap(42) };
    two.first->put_logos(first_originals);
    two.second->put_logos(second_originals);
    auto start = [&] { return error_of([&] { two.run->logo_store.StartUpRefresh(); }); };
    auto confirm = [&] { return error_of([&] { two.confirm_all(); }); };
    // The home's backups of the second drive: those beside "original".
    auto backups_of_second = [&] {
        std::vector<std::string> names;
        for (std::string const& name : two.home())
            if (name.starts_with("original "))
                names.push_back(name);
        return names;
    };

    two.link_c_to(*two.first);
    ASSERT_EQ(start(), NoError);
    ASSERT_EQ(confirm(), NoError);
    two.link_c_to(*two.second);
    if (sweep.home == Home::SecondDriveLaterStart) {
        ASSERT_EQ(start(), NoError);
        ASSERT_EQ(confirm(), NoError);
        ASSERT_EQ(two.second->logos(), chosen);
        two.link_c_to(*two.second);
    }

    std::string const reported = with_fault(sweep, fault, [&] { two.run->logo_store.StartUpRefresh(); });
    SCOPED_TRACE("reported: \"" + reported + "\"");
    EXPECT_LE(backups_of_second().size(), 1u)
        << "the second drive has a second backup: " << testing::PrintToString(backups_of_second());

    // Refused when the start stopped before the backup; either way the
    // logos are then the chosen file or the drive's own.
    std::string const confirmed = confirm();
    SCOPED_TRACE("the confirm after it reported: \"" + confirmed + "\"");
    two.link_c_to(*two.second);
    EXPECT_EQ(start(), NoError) << "the next start";
    EXPECT_EQ(confirm(), NoError) << "the next confirm";
    two.link_c_to(*two.second);
    EXPECT_EQ(start(), NoError);
    EXPECT_EQ(error_of([&] { two.run->logo_store.RestoreBackups(); }), NoError);
    EXPECT_EQ(two.second->logos(), second_originals) << "the restore did not put back the drive's first backup";
    EXPECT_EQ(backups_of_second().size(), 1u) << testing::PrintToString(two.home());
    EXPECT_EQ(two.first->logos(), chosen) << "the first drive was touched";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TempDrives::read_file(two.drives.host_path('h', std::string("home/original/") + store::LogoSlots[i].backup_name)),
            *first_originals[i])
            << "the first drive's backup changed";
    }
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryPromiseHoldsWhicheverCallFails)
{
    SweepCase const& sweep = GetParam();
    // What reaches the disk is not what the sweep checks: no flush waits
    // (the flushes are still called, and swept, through the seam).
    win32::ScopedSysCalls no_flushing;
    no_flushing->fsync = [](int) { return 0; };
    // A sampled sweep starts with a run with no fault at all (call 0), which
    // tells where each entry of the seam is first called.
    bool const every_call = sweep.calls == Calls::Every;
    std::set<long> to_fail;
    long runs = 0;
    for (long fail_at = every_call ? 1 : 0;;) {
        SCOPED_TRACE(testing::Message() << "call " << fail_at << " fails with " << std::strerror(sweep.error));
        ASSERT_LT(fail_at, 20000) << "the operation never runs through";
        auto const fault = std::make_shared<Fault>(Fault { fail_at, sweep.error });
        if (sweep.home == Home::OneDrive)
            run_on_one_drive(sweep, fault);
        else
            run_on_two_drives(sweep, fault);
        ++runs;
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

constexpr auto Folder = DriveKind::HostFolder;
constexpr auto Image = DriveKind::FatImage;
constexpr Disk LogosOnAFloppy { ImageKind::Floppy, false };

SweepCase const sweeps[] = {
    // On a host folder, every call of every entry.
    { "StartUpOnAFullDisk", Folder, Operation::StartUp, ENOSPC },
    { "StartUpOnAFailingDisk", Folder, Operation::StartUp, EIO },
    { "StartUpRefused", Folder, Operation::StartUp, EACCES },
    { "ConfirmOnAFullDisk", Folder, Operation::Confirm, ENOSPC },
    { "ConfirmOnAFailingDisk", Folder, Operation::Confirm, EIO },
    { "ConfirmRefused", Folder, Operation::Confirm, EACCES },
    { "RestoreOnAFullDisk", Folder, Operation::Restore, ENOSPC },
    { "RestoreOnAFailingDisk", Folder, Operation::Restore, EIO },
    { "RestoreRefused", Folder, Operation::Restore, EACCES },
    { "StartUpOnAFailingDiskThenExit", Folder, Operation::StartUp, EIO, Entries::All, Calls::Every, {}, true },
    { "ConfirmOnAFailingDiskThenExit", Folder, Operation::Confirm, EIO, Entries::All, Calls::Every, {}, true },
    { "RestoreOnAFailingDiskThenExit", Folder, Operation::Restore, EIO, Entries::All, Calls::Every, {}, true },
    // On a partitioned FAT16 image, a sample of the calls of every entry.
    { "StartUpOnAFullDisk", Image, Operation::StartUp, ENOSPC, Entries::All, Calls::Sampled },
    { "StartUpOnAFailingDisk", Image, Operation::StartUp, EIO, Entries::All, Calls::Sampled, {}, true },
    { "ConfirmOnAFullDisk", Image, Operation::Confirm, ENOSPC, Entries::All, Calls::Sampled },
    { "ConfirmOnAFailingDisk", Image, Operation::Confirm, EIO, Entries::All, Calls::Sampled, {}, true },
    { "RestoreOnAFullDisk", Image, Operation::Restore, ENOSPC, Entries::All, Calls::Sampled },
    { "RestoreOnAFailingDisk", Image, Operation::Restore, EIO, Entries::All, Calls::Sampled, {}, true },
    // On a floppy image holding the logos alone, every flush, every start of
    // a program, every call on a file.
    { "StartUpWithAFailingFlush", Image, Operation::StartUp, EIO, Entries::Flushes, Calls::Every, LogosOnAFloppy },
    { "ConfirmWithAFailingFlush", Image, Operation::Confirm, EIO, Entries::Flushes, Calls::Every, LogosOnAFloppy },
    { "RestoreWithAFailingFlush", Image, Operation::Restore, EIO, Entries::Flushes, Calls::Every, LogosOnAFloppy },
    { "StartUpWithAProgramThatCannotStart", Image, Operation::StartUp, EAGAIN, Entries::ProgramStarts, Calls::Every, LogosOnAFloppy },
    { "ConfirmWithAProgramThatCannotStart", Image, Operation::Confirm, EAGAIN, Entries::ProgramStarts, Calls::Every, LogosOnAFloppy },
    { "RestoreWithAProgramThatCannotStart", Image, Operation::Restore, EAGAIN, Entries::ProgramStarts, Calls::Every, LogosOnAFloppy },
    { "StartUpWithAnyCallFailing", Image, Operation::StartUp, EIO, Entries::Files, Calls::Every, LogosOnAFloppy },
    { "ConfirmWithAnyCallFailing", Image, Operation::Confirm, EIO, Entries::Files, Calls::Every, LogosOnAFloppy },
    { "RestoreWithAnyCallFailing", Image, Operation::Restore, EIO, Entries::Files, Calls::Every, LogosOnAFloppy },
    // Two drives and one home: the second drive's start, on folders every
    // call of every entry, on floppy images a sample of them. (On an image
    // the first start is left out: a probe of the image whose open or read
    // fails once is kept as the image's verdict, "cannot be read" or "too
    // short", for the rest of the process, so the sweep's next start, run in
    // the same process, cannot read the drive.)
    { "SecondDriveFirstStartOnAFailingDisk", Folder, Operation::StartUp, EIO, Entries::All, Calls::Every, {}, false, Home::SecondDriveFirstStart },
    { "SecondDriveLaterStartOnAFailingDisk", Folder, Operation::StartUp, EIO, Entries::All, Calls::Every, {}, false, Home::SecondDriveLaterStart },
    { "SecondDriveLaterStartRefused", Folder, Operation::StartUp, EACCES, Entries::All, Calls::Every, {}, false, Home::SecondDriveLaterStart },
    { "SecondDriveLaterStartOnAFailingDisk", Image, Operation::StartUp, EIO, Entries::All, Calls::Sampled, LogosOnAFloppy, false, Home::SecondDriveLaterStart },
};

INSTANTIATE_TEST_SUITE_P(Store, FaultSweep, ::testing::ValuesIn(sweeps),
    [](testing::TestParamInfo<SweepCase> const& sweep) { return name_of(sweep.param); });

}
