// SPDX-License-Identifier: GPL-3.0-or-later
// The kill test: a child process runs a confirm of a large bitmap, or a
// first start that makes the backup of large logos, and is killed with
// SIGKILL at a random moment, again and again. After every kill the
// program's promises hold (LogoDrive.h), and the next start reports
// nothing, leaves no temporary file and has a whole backup.
//
// It runs with c: a host folder and with c: a FAT disk image (LogoDrive.h).
// Every other kill is of the program's process alone, as a user's kill or
// the kernel's makes it: an mtools program it had started runs to its end,
// and the drive is looked at once it has. The others kill the programs it
// started too, as the end of a session does, an mtools program in the
// middle of its write included.
//
// QUORVANE_KILLS sets the kills each test makes (a few dozen by default,
// so that the test command stays short); QUORVANE_KILL_SEED repeats a run.
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"
#include "store/tests/LogoDrive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using store::Slot;
using store::tests::Bytes;
using store::tests::DriveKind;
using store::tests::error_of;
using store::tests::FreshRun;
using store::tests::LogoDrive;
using store::tests::NoError;
using Clock = std::chrono::steady_clock;

int kills_to_make()
{
    char const* const value = std::getenv("QUORVANE_KILLS");
    return value != nullptr ? std::atoi(value) : 12;
}

unsigned seed()
{
    char const* const value = std::getenv("QUORVANE_KILL_SEED");
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : std::random_device {}();
}

// A bitmap of `megabytes` MiB whose pixels are few: most of the file is a
// gap before the pixel data, so that writing it takes long and drawing it
// does not.
Bytes large_bitmap(int variant, std::size_t megabytes)
{
    Bytes const small = vcl::testing::build_bitmap(
        32, 40, [variant](int x, int y) { return static_cast<std::uint8_t>((x + 3 * y + 17 * variant) % 256); });
    return vcl::testing::with_gap_before_pixels(small, megabytes * 1024 * 1024 - small.size(),
        static_cast<std::uint8_t>(variant));
}

Bytes small_bitmap(int variant)
{
    return vcl::testing::build_bitmap(
        8, 10, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y + variant * 29) % 256); });
}

// A child process that runs `prepare`, tells the parent through a pipe,
// runs `work` and exits; its exit status is 0 only when both raised nothing.
class Child {
public:
    Child(std::function<void()> const& prepare, std::function<void()> const& work)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            // A group of its own, with the programs it starts.
            ::setpgid(0, 0);
            ::close(ends[0]);
            int status = 0;
            try {
                prepare();
                char const ready = 'r';
                if (::write(ends[1], &ready, 1) != 1)
                    ::_exit(3);
                work();
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        ::close(ends[1]);
        m_ready = ends[0];
    }
    ~Child()
    {
        if (m_pid > 0)
            kill_now();
        ::close(m_ready);
    }
    Child(Child const&) = delete;
    Child& operator=(Child const&) = delete;

    // Waits until the child has prepared; false when it died before.
    bool wait_until_ready()
    {
        char byte = 0;
        return ::read(m_ready, &byte, 1) == 1;
    }
    // Kills the child (nothing happens if it has ended), and with
    // `with_programs` the programs it started too, as the end of a session
    // does; gives whether it had ended on its own with status 0.
    bool kill_now(bool with_programs = false)
    {
        if (with_programs)
            ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        return reap();
    }
    // Waits for the child, then for every program it left running: the
    // test process takes them on as their reaper (Kill below).
    bool reap()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
};

// Every promise after a kill, then the next start, as a new run makes it
// from the home folder.
void expect_promises_kept(LogoDrive const& drive)
{
    for (std::string const& broken : drive.broken_promises())
        ADD_FAILURE() << broken;
    ASSERT_TRUE(SetCurrentDirectoryA(drive.home_dir().c_str()));
    FreshRun next;
    EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), NoError) << "the next start";
    EXPECT_EQ(drive.temporaries(), std::vector<std::string> {});
    EXPECT_TRUE(drive.backup_is_whole());
}

// Runs `kills` children, each killed after a random wait of up to the time
// one child takes to do its work unkilled.
void kill_repeatedly(LogoDrive const& drive, std::function<void()> const& before_each,
    std::function<void()> const& prepare, std::function<void()> const& work)
{
    unsigned const chosen_seed = seed();
    SCOPED_TRACE(testing::Message() << "QUORVANE_KILL_SEED=" << chosen_seed);
    std::mt19937 random(chosen_seed);

    before_each();
    Clock::duration whole;
    {
        Child child(prepare, work);
        ASSERT_TRUE(child.wait_until_ready());
        auto const start = Clock::now();
        ASSERT_TRUE(child.reap()) << "the work fails without a kill";
        whole = Clock::now() - start;
    }
    expect_promises_kept(drive);

    auto const longest = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    testing::Test::RecordProperty("microseconds_unkilled", std::to_string(longest));
    std::uniform_int_distribution<long long> wait(0, longest);
    int const kills = kills_to_make();
    for (int kill = 1; kill <= kills && !testing::Test::HasFailure(); ++kill) {
        long long const microseconds = wait(random);
        SCOPED_TRACE(testing::Message() << "kill " << kill << " after " << microseconds << " us of " << longest);
        before_each();
        Child child(prepare, work);
        ASSERT_TRUE(child.wait_until_ready());
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
        child.kill_now(kill % 2 == 0);
        expect_promises_kept(drive);
    }
    testing::Test::RecordProperty("kills", kills);
}

// A killed process loses nothing that the kernel already holds: flushing to
// the disk guards against a power cut, which these tests do not make, and
// would only slow them. The children inherit the table. The programs a
// killed child had started become the test's children, to be waited for.
class Kill : public ::testing::TestWithParam<DriveKind> {
protected:
    Kill()
    {
        no_flushing->fsync = [](int) { return 0; };
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~Kill() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    win32::ScopedSysCalls no_flushing;

    // On the image, mtools writes a megabyte in some milliseconds: smaller
    // files give as many kills in each part of the work in far less time.
    std::size_t megabytes(std::size_t on_a_folder) const
    {
        return GetParam() == DriveKind::HostFolder ? on_a_folder : on_a_folder / 4;
    }
};

TEST_P(Kill, DuringAConfirmOfALargeBitmap)
{
    LogoDrive drive(GetParam(), { small_bitmap(1), small_bitmap(2), small_bitmap(3) }, large_bitmap(4, megabytes(24)),
        win32::testing::ImageKind::PartitionedFat32);
    FreshRun first;
    first.logo_store.StartUpRefresh();
    std::string const chosen = drive.chosen_path();
    kill_repeatedly(
        drive,
        [&] {
            for (std::size_t i = 0; i < 3; ++i)
                drive.write_logo(i, drive.logos[i]);
        },
        [] {}, [chosen] {
            FreshRun run;
            run.logo_store.StartUpRefresh();
            for (Slot slot : { Slot::StartUp, Slot::Shutting, Slot::Off })
                run.logo_store.MarkLogo(slot);
            run.view.chosen_file = chosen;
            run.logo_store.Confirm();
        });
}

TEST_P(Kill, DuringTheBackupOfAFirstStart)
{
    std::size_t const size = megabytes(8);
    LogoDrive drive(GetParam(), { large_bitmap(1, size), large_bitmap(2, size), large_bitmap(3, size) }, small_bitmap(4),
        win32::testing::ImageKind::PartitionedFat32);
    kill_repeatedly(
        drive, [&] { std::filesystem::remove_all(drive.home_host("original")); }, [] {},
        [] {
            FreshRun run;
            run.logo_store.StartUpRefresh();
        });
}

INSTANTIATE_TEST_SUITE_P(Drives, Kill, ::testing::Values(DriveKind::HostFolder, DriveKind::FatImage),
    [](testing::TestParamInfo<DriveKind> const& kind) { return std::string(store::tests::name_of(kind.param)); });

}
