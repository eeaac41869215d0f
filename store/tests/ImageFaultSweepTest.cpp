// SPDX-License-Identifier: GPL-3.0-or-later
// The fault sweep on c: a disk image: the start-up, a confirm of three logos
// and a restore, each run again and again with one call of a kind failing
// through the system-call seam, the first, then the second, and so on: a
// flush of the image (fsync), the start of an mtools program, or any call.
// The flushes are not skipped here: a flush that fails must fail the step
// that wrote. After every run each logo in the image is its old one or the
// chosen file, the backup on the host is whole or absent, the file system
// passes "fsck.fat -n", a run that reported nothing did all its work, and
// the next start leaves no temporary file in the image.
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Windows.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "store/LogoSlots.h"
#include "store/tests/FakeView.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace {

using store::Slot;
using store::tests::FreshRun;
using win32::TempDrives;
using win32::testing::DiskImage;
using win32::testing::ImageKind;

// The operation under test is the only part of a run made with the fault in place. Confirm and
// Restore need earlier steps, which the test makes with the real calls.
enum class Operation { StartUp, Confirm, Restore };
// Every takes in the other two kinds as well, so install() excludes kinds rather than listing
// them: fsync is wrapped for all but ProgramStarts, spawn for all but Flushes.
enum class Calls { Flushes, ProgramStarts, Every };

// `error` reaches the program in two ways: through errno for the calls that return -1, and as the
// return value itself for spawn.
struct SweepCase {
    char const* name;
    Operation operation;
    Calls calls;
    int error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(SweepCase const& sweep, std::ostream* out)
{
    *out << sweep.name;
}

// The variant shifts each pixel value by 37, modulo 256, so that the files differ: the pixel at
// (0, 0) is 37, 74 and 111 for variants 1 to 3, and 1554 % 256 = 18 for variant 42, the chosen
// file.
std::string logo(int variant)
{
    auto const bytes = vcl::testing::build_bitmap(
        16, 20, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 5 + y * 11 + variant * 37) % 256); });
    return std::string(bytes.begin(), bytes.end());
}

// The order matters: entry i first holds logo(i + 1), and the backup check pairs that same logo
// with store::LogoSlots[i].
char const* const system_files[] = { "logo.sys", "windows/logow.sys", "windows/logos.sys" };

// Counts the calls of the kind swept and fails the one numbered `fail_at`.
struct Fault {
    // Counted from 1, since strikes() increments before it compares.
    long fail_at;
    int error;
    long calls = 0;
    bool hit = false;

    // Strikes once at most: with fail_at 3, calls 1 and 2 go through, call 3 fails, and call 4
    // onwards goes through again, so the program's own clean-up after the failure can work.
    bool strikes()
    {
        if (++calls != fail_at)
            return false;
        hit = true;
        errno = error;
        return true;
    }
};

// All the wrappers share one Fault, so with Calls::Every the number runs over the calls of all
// kinds in the order they are made, not over each kind apart.
void install(win32::SysCalls& calls, Calls kind, std::shared_ptr<Fault> const& fault)
{
    // `real` is a copy of the table's entry, taken before the entry is overwritten; a wrapper that
    // looked the entry up when called would call itself.
    auto failing = [fault](auto real, auto failure) {
        return [fault, real, failure](auto... arguments) {
            if (fault->strikes())
                return failure;
            return real(arguments...);
        };
    };
    if (kind != Calls::ProgramStarts)
        calls.fsync = failing(calls.fsync, -1);
    // A program that cannot be started: posix_spawnp gives the error.
    if (kind != Calls::Flushes) {
        calls.spawn = [fault, real = calls.spawn](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                          posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
            if (fault->strikes())
                return fault->error;
            return real(pid, file, actions, attributes, argv, envp);
        };
    }
    if (kind != Calls::Every)
        return;
    calls.open = failing(calls.open, -1);
    // The failure value has the call's own return type because the wrapper's return type is
    // deduced: a plain int beside a ssize_t result would not compile.
    calls.read = failing(calls.read, ssize_t { -1 });
    calls.write = failing(calls.write, ssize_t { -1 });
    calls.stat = failing(calls.stat, -1);
    calls.fstat = failing(calls.fstat, -1);
    calls.pread = failing(calls.pread, ssize_t { -1 });
    calls.lseek = failing(calls.lseek, off_t { -1 });
    calls.memfd_create = failing(calls.memfd_create, -1);
    calls.fcntl = failing(calls.fcntl, -1);
    calls.access = failing(calls.access, -1);
    calls.rename = failing(calls.rename, -1);
    calls.unlink = failing(calls.unlink, -1);
    calls.mkdir = failing(calls.mkdir, -1);
}

// Turns an rtl::Exception into its message, with "" standing for a step that raised nothing.
// Exceptions of other types pass through and fail the test.
std::string error_of(std::function<void()> const& step)
{
    try {
        step();
    } catch (rtl::Exception const& error) {
        return error.Message();
    }
    return "";
}

class ImageFaultSweep : public ::testing::TestWithParam<SweepCase> {};

// The sweep needs no call count in advance: it goes on until a run ends without reaching call
// `fail_at`. If an operation makes 5 calls, runs 1 to 5 each fail one of them, and run 6 meets no
// fault, passes the same checks and ends the loop.
TEST_P(ImageFaultSweep, EveryPromiseHoldsWhicheverCallFails)
{
    SweepCase const& sweep = GetParam();
    TempDrives drives({ 'h' });
    // Written once and copied for every run, so that each starts from the same three old logos
    // whatever the run before did to its image.
    DiskImage const model(drives.base() + "/model.img", ImageKind::Floppy);
    for (int i = 0; i < 3; ++i)
        model.write_file(system_files[i], logo(i + 1));
    std::string const chosen = logo(42);
    TempDrives::write_file(drives.host_path('h', "bitmaps/new.bmp"), chosen);

    long runs = 0;
    for (long fail_at = 1;; ++fail_at) {
        SCOPED_TRACE(testing::Message() << "call " << fail_at << " fails with " << std::strerror(sweep.error));
        // Stops an operation that makes more calls each time, which would otherwise keep the loop
        // going for ever.
        ASSERT_LT(fail_at, 5000) << "the operation never runs through";
        DiskImage const image(model, drives.base() + "/win98.img");
        // Takes away the backup of the previous run too, so that each run begins as a first start.
        // The folder must be there again before it can become the current directory.
        std::filesystem::remove_all(drives.host_path('h', "home"));
        TempDrives::write_file(drives.host_path('h', "home/logo.dat"), "");
        win32::use_drive_map({ { 'c', image.path() }, { 'h', drives.root('h') } });
        win32::reset_current_directories();
        ASSERT_TRUE(SetCurrentDirectoryA("h:\\home"));

        FreshRun run;
        // Made before the fault is installed: these calls are not counted and must succeed. The
        // backup thus exists before a confirm or a restore is swept.
        if (sweep.operation != Operation::StartUp) {
            ASSERT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), "");
        }
        // Replaces the logos first, so that the restore has something to put back.
        if (sweep.operation == Operation::Restore) {
            for (Slot slot : { Slot::StartUp, Slot::Shutting, Slot::Off })
                run.logo_store.MarkLogo(slot);
            run.view.chosen_file = "h:\\bitmaps\\new.bmp";
            ASSERT_EQ(error_of([&] { run.logo_store.Confirm(); }), "");
        }
        for (Slot slot : { Slot::StartUp, Slot::Shutting, Slot::Off })
            run.logo_store.MarkLogo(slot);
        run.view.chosen_file = "h:\\bitmaps\\new.bmp";

        // Held outside the block below because `hit` is read after the checks, when the replaced
        // call table is gone.
        auto const fault = std::make_shared<Fault>(Fault { fail_at, sweep.error });
        std::string reported;
        {
            // The block ends before the checks, whose own calls must be neither counted nor
            // failed.
            win32::ScopedSysCalls calls;
            install(*calls, sweep.calls, fault);
            reported = error_of([&] {
                switch (sweep.operation) {
                case Operation::StartUp: run.logo_store.StartUpRefresh(); break;
                case Operation::Confirm: run.logo_store.Confirm(); break;
                case Operation::Restore: run.logo_store.RestoreBackups(); break;
                }
            });
        }
        ++runs;
        SCOPED_TRACE("reported: \"" + reported + "\"");
        std::map<std::string, std::string> const entries = image.entries();
        // Each logo is judged by itself: a confirm that fails part way may leave the first
        // replaced and the others old.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(entries.contains(system_files[i])) << system_files[i] << " is gone";
            std::string const now = image.read_file(system_files[i]);
            // Compared inside EXPECT_TRUE so that a failure does not print the bytes of both
            // bitmaps.
            EXPECT_TRUE(now == logo(i + 1) || now == chosen) << system_files[i] << " is neither its old logo nor the chosen file";
        }
        std::string const backup = drives.host_path('h', "home/original");
        // The backup must hold the old logos even after a confirm, never the chosen file.
        bool const backup_whole = std::filesystem::is_directory(backup)
            && TempDrives::read_file(backup + "/" + store::LogoSlots[0].backup_name) == logo(1)
            && TempDrives::read_file(backup + "/" + store::LogoSlots[1].backup_name) == logo(2)
            && TempDrives::read_file(backup + "/" + store::LogoSlots[2].backup_name) == logo(3);
        // An absent backup passes here; a start-up that reported nothing is held to more below.
        if (std::filesystem::exists(backup)) {
            EXPECT_TRUE(backup_whole) << "the backup is not whole";
        }
        EXPECT_EQ(image.check(), "0");
        if (reported.empty() && sweep.operation == Operation::StartUp) {
            EXPECT_TRUE(backup_whole);
        }
        // This also covers a run whose fault was hit but not reported: silence is allowed only if
        // every logo was replaced all the same.
        if (reported.empty() && sweep.operation == Operation::Confirm) {
            for (char const* file : system_files)
                EXPECT_TRUE(image.read_file(file) == chosen) << file << " was not replaced, and nothing was reported";
        }

        // The next run starts afresh in the home folder.
        ASSERT_TRUE(SetCurrentDirectoryA("h:\\home"));
        {
            // Runs on the real calls, and before the search for temporary files, since this start
            // is what has to remove them.
            FreshRun next;
            EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), "");
        }
        // For a path without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name
        // is tested; "windows/logow.sys" gives "logow.sys".
        for (auto const& [path, attributes] : image.entries())
            EXPECT_FALSE(win32::is_temporary_name(path.substr(path.rfind('/') + 1))) << path << " is left";
        // Stopping at the first failure keeps the trace to the one call that caused it.
        if (!fault->hit || HasFailure())
            break;
    }
    RecordProperty("runs", std::to_string(runs));
}

// The names become parts of test names, so they must be unique and hold no spaces or punctuation.
SweepCase const sweeps[] = {
    { "StartUpWithAFailingFlush", Operation::StartUp, Calls::Flushes, EIO },
    { "ConfirmWithAFailingFlush", Operation::Confirm, Calls::Flushes, EIO },
    { "RestoreWithAFailingFlush", Operation::Restore, Calls::Flushes, EIO },
    { "StartUpWithAProgramThatCannotStart", Operation::StartUp, Calls::ProgramStarts, EAGAIN },
    { "ConfirmWithAProgramThatCannotStart", Operation::Confirm, Calls::ProgramStarts, EAGAIN },
    { "RestoreWithAProgramThatCannotStart", Operation::Restore, Calls::ProgramStarts, EAGAIN },
    { "StartUpWithAnyCallFailing", Operation::StartUp, Calls::Every, EIO },
    { "ConfirmWithAnyCallFailing", Operation::Confirm, Calls::Every, EIO },
    { "RestoreWithAnyCallFailing", Operation::Restore, Calls::Every, EIO },
};

INSTANTIATE_TEST_SUITE_P(Store, ImageFaultSweep, ::testing::ValuesIn(sweeps),
    [](testing::TestParamInfo<SweepCase> const& sweep) { return std::string(sweep.param.name); });

}
