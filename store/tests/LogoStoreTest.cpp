// SPDX-License-Identifier: GPL-3.0-or-later
// The logo store on a drive map of temporary folders: c: holds the system
// logos and the program's home folder "c:\home" with its "logo.dat".

#include "store/LogoStore.h"
#include "quorvane-logo/testing/PictureFiles.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"

#include "logo/LogoCheck.h"
#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using store::Slot;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A small valid bitmap whose pixels depend on `variant`, so that every logo
// of a test has bytes of its own.
Bytes bitmap(int variant)
{
    return vcl::testing::build_bitmap(
        8, 10, [variant](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3 + variant * 29) % 256); });
}

using store::tests::detail_of;
using store::tests::error_of;
using store::tests::FakeView;
using store::tests::FreshRun;

class LogoStoreTest : public ::testing::Test {
public:
    LogoStoreTest()
        : drives({ 'c' })
        , view(store_pointer)
        , logo_store(view)
    {
        store_pointer = &logo_store;
        fs::create_directories(host("windows"));
        fs::create_directories(host("home"));
        fs::create_directories(host("bitmaps"));
        write(host("logo.sys"), original(Slot::StartUp));
        write(host("windows/logow.sys"), original(Slot::Shutting));
        write(host("windows/logos.sys"), original(Slot::Off));
        write(host("home/logo.dat"), {});
        write(host("bitmaps/new.bmp"), chosen_bitmap());
        EXPECT_TRUE(SetCurrentDirectoryA("C:\\home"));
    }

    fs::path host(std::string const& relative) const { return fs::path(drives.root('c')) / relative; }

    static void write(fs::path const& path, Bytes const& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static void write_text(fs::path const& path, std::string const& text)
    {
        write(path, Bytes(text.begin(), text.end()));
    }
    static std::optional<Bytes> read(fs::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static std::string read_text(fs::path const& path)
    {
        auto bytes = read(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }

    static Bytes original(Slot slot) { return bitmap(static_cast<int>(slot) + 1); }

    // What a confirm or a restore reports of a logo it kept before writing
    // over it, in "kept logos c DAY" of the home folder as `name`: the
    // report's message when nothing failed (the box adds the period).
    static std::string kept_report(std::string const& logo, std::string const& name)
    {
        return "The logo " + logo + " was neither its original nor what Quorvane last wrote to it, so it was kept in "
            + "C:\\home\\kept logos c " + today() + "\\" + name + " before it was written over";
    }
    // Where the logos kept today are, on the host.
    fs::path kept_folder() const { return host("home/kept logos c " + today()); }
    static std::string today()
    {
        std::time_t const now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char day[16];
        std::strftime(day, sizeof day, "%Y-%m-%d", &local);
        return day;
    }
    static Bytes chosen_bitmap() { return bitmap(42); }

    static fs::path system_file(Slot slot)
    {
        switch (slot) {
        case Slot::StartUp: return "logo.sys";
        case Slot::Shutting: return "windows/logow.sys";
        case Slot::Off: return "windows/logos.sys";
        }
        return {};
    }
    Bytes system_logo(Slot slot) const { return read(host(system_file(slot))).value_or(Bytes {}); }

    // What a picture loaded from `file` holds: the bytes after its header.
    static Bytes held(Bytes const& file) { return Bytes(file.begin() + 14, file.end()); }
    Bytes preview(Slot slot) { return view.previews[static_cast<std::size_t>(slot)].Image(); }

    // Every file on c: outside the home folder, with its bytes.
    std::map<std::string, Bytes> files_on_c() const
    {
        std::map<std::string, Bytes> files;
        for (auto const& entry : fs::recursive_directory_iterator(host(""))) {
            std::string const relative = fs::relative(entry.path(), host("")).string();
            if (entry.is_regular_file() && !relative.starts_with("home/"))
                files[relative] = read(entry.path()).value_or(Bytes {});
        }
        return files;
    }

    win32::TempDrives drives;
    store::LogoStore* store_pointer = nullptr;
    FakeView view;
    store::LogoStore logo_store;
};

constexpr Slot AllSlots[] = { Slot::StartUp, Slot::Shutting, Slot::Off };

std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}


TEST_F(LogoStoreTest, FirstRefreshRecordsHomeBacksUpAndLoadsFromTheLogos)
{
    logo_store.StartUpRefresh();

    EXPECT_EQ(read_text(host("home/logo.dat")), "C:\\home\r\n");
    EXPECT_FALSE(fs::exists(host("home/logotemp.dat")));
    EXPECT_EQ(logo_store.State().HomeDir, "C:\\home");
    EXPECT_EQ(read(host("home/original/logo.sys")), original(Slot::StartUp));
    EXPECT_EQ(read(host("home/original/logow.sys")), original(Slot::Shutting));
    EXPECT_EQ(read(host("home/original/logos.sys")), original(Slot::Off));
    EXPECT_EQ(read_text(host("home/original/absent.dat")), "");
    // The backup knows its drive: c: is a folder drive, told by its host folder.
    EXPECT_EQ(read_text(host("home/original/drive.dat")), "folder " + drives.root('c') + "\r\n");
    // The previews are read straight from the logos: nothing is staged on c:.
    EXPECT_FALSE(fs::exists(host("temp")));
    for (Slot slot : AllSlots)
        EXPECT_EQ(preview(slot), held(original(slot))) << "slot " << static_cast<int>(slot);
    EXPECT_FALSE(logo_store.State().TempCreated);
    char directory[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, directory);
    EXPECT_STREQ(directory, "C:\\home");
}

// A later start writes nothing, and so waits for the disk not once; the
// first start's backup is flushed.
TEST_F(LogoStoreTest, ALaterStartFlushesNothing)
{
    struct Run {
        char const* which;
        int flushes_at_least;
        int flushes_at_most;
    };
    for (Run const& run : { Run { "first", 3, 1000 }, Run { "later", 0, 0 } }) {
        FreshRun fresh;
        int flushes = 0;
        {
            win32::ScopedSysCalls calls;
            calls->fsync = [&flushes, real = calls->fsync](int fd) {
                ++flushes;
                return real(fd);
            };
            fresh.logo_store.StartUpRefresh();
        }
        EXPECT_GE(flushes, run.flushes_at_least) << run.which;
        EXPECT_LE(flushes, run.flushes_at_most) << run.which;
        EXPECT_FALSE(fs::exists(host("temp"))) << run.which;
        EXPECT_EQ(fresh.view.previews[1].Image(), held(original(Slot::Shutting))) << run.which;
        fresh.logo_store.CloseDown();
    }
}

// A backup folder made by an earlier version, with no drive record, is
// taken as the backup of the drive it is first used with: its record is
// written, and nothing is copied into it, even when it is empty. A restore
// then says what it lacks.
TEST_F(LogoStoreTest, SecondRunMakesNoBackupEvenWhenTheFolderIsEmpty)
{
    write_text(host("home/logo.dat"), "C:\\home\r\n");
    fs::create_directory(host("home/original"));
    fs::create_directory(host("temp"));

    logo_store.StartUpRefresh();

    EXPECT_EQ(names_in(host("home/original")), (std::vector<std::string> { "absent.dat", "drive.dat" }));
    EXPECT_EQ(read_text(host("home/original/absent.dat")), "");
    EXPECT_EQ(read_text(host("home/logo.dat")), "C:\\home\r\n");
    EXPECT_FALSE(logo_store.State().TempCreated);
    EXPECT_TRUE(fs::is_empty(host("temp"))) << "an empty c:\\temp may be the user's";
    EXPECT_EQ(preview(Slot::Off), held(original(Slot::Off)));

    FreshRun next;
    EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), "<none>");
    EXPECT_EQ(names_in(host("home")), (std::vector<std::string> { "logo.dat", "original" }));
    EXPECT_EQ(error_of([&] { next.logo_store.RestoreBackups(); }),
        "The back-up in C:\\home\\original is not whole, so nothing of it is restored: logo.sys, logow.sys and "
        "logos.sys are missing");
}

TEST_F(LogoStoreTest, HomeRecordIsRewrittenOnlyWhenItDiffersFromTheCurrentDirectory)
{
    struct Case {
        char const* content;
        bool rewritten;
    };
    Case const cases[] = {
        { "C:\\home\r\n", false },
        { "C:\\home", false },
        { "C:\\home\x1a" "C:\\elsewhere", false },
        { "C:\\home\rignored\r\n", false },
        { "", true },
        { "C:\\elsewhere\r\n", true },
        { "c:\\HOME\r\n", true },
        // LF is no line end: the path read runs on past it.
        { "C:\\home\nC:\\home\n", true },
    };
    for (auto const& test_case : cases) {
        write_text(host("home/logo.dat"), test_case.content);
        FreshRun run;

        run.logo_store.StartUpRefresh();

        auto expected = test_case.rewritten ? std::string("C:\\home\r\n") : std::string(test_case.content);
        EXPECT_EQ(read_text(host("home/logo.dat")), expected) << "content " << testing::PrintToString(test_case.content);
        EXPECT_EQ(run.logo_store.State().HomeDir, "C:\\home");
        EXPECT_FALSE(fs::exists(host("home/logotemp.dat")));
    }
}

TEST_F(LogoStoreTest, MissingHomeRecordStopsTheBackupButNotThePreviews)
{
    fs::remove(host("home/logo.dat"));

    EXPECT_EQ(error_of([&] { logo_store.StartUpRefresh(); }), "File not found");

    EXPECT_EQ(logo_store.State().HomeDir, "");
    EXPECT_FALSE(fs::exists(host("home/original")));
    EXPECT_FALSE(fs::exists(host("temp")));
    // The user still sees what the drive holds.
    EXPECT_EQ(view.previews[0].Image(), held(original(Slot::StartUp)));
}

// The host calls through which a test makes one step fail.
class FailingCall {
public:
    // Makes `open` of a host path ending in `suffix` fail with `error`.
    static std::function<int(char const*, int, mode_t)> open_failing(std::string suffix, int error)
    {
        auto real = win32::sys_calls().open;
        return [=](char const* path, int flags, mode_t mode) {
            std::string name(path);
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                errno = error;
                return -1;
            }
            return real(path, flags, mode);
        };
    }
};

TEST_F(LogoStoreTest, ScratchFileThatCannotBeCreatedStopsTheRefresh)
{
    write_text(host("home/logo.dat"), "C:\\before\r\n");
    win32::ScopedSysCalls calls;
    calls->open = FailingCall::open_failing("logotemp.dat", EACCES);

    EXPECT_EQ(error_of([&] { logo_store.StartUpRefresh(); }), "File access denied");

    EXPECT_EQ(logo_store.State().HomeDir, "C:\\before");
    EXPECT_EQ(read_text(host("home/logo.dat")), "C:\\before\r\n");
    EXPECT_FALSE(fs::exists(host("home/original")));
}

// The record is replaced by one rename that overwrites it, so it is always
// the old record or the new one: when the rename fails the old one stays,
// with the scratch file beside it for the next run to write again.
TEST_F(LogoStoreTest, HomeRecordIsReplacedInOneRenameOrKeptAsItWas)
{
    struct Case {
        char const* name;
        bool rename_fails;
        bool read_only;
        char const* record;
        char const* scratch;
    };
    Case const cases[] = {
        { "rename fails", true, false, "C:\\before\r\n", "C:\\home\r\n" },
        // As on Windows, the rename replaces a read-only record.
        { "read-only record", false, true, "C:\\home\r\n", "<missing>" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(host("home/logotemp.dat"));
        if (fs::exists(host("home/logo.dat")))
            fs::permissions(host("home/logo.dat"), fs::perms::owner_write, fs::perm_options::add);
        write_text(host("home/logo.dat"), "C:\\before\r\n");
        if (c.read_only)
            fs::permissions(host("home/logo.dat"),
                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
        FreshRun run;
        {
            win32::ScopedSysCalls calls;
            if (c.rename_fails) {
                calls->rename = [real = calls->rename](char const* from, char const* to) {
                    if (std::string(to).ends_with("/logo.dat")) {
                        errno = EACCES;
                        return -1;
                    }
                    return real(from, to);
                };
            }
            run.logo_store.StartUpRefresh();
        }
        EXPECT_EQ(read_text(host("home/logo.dat")), c.record);
        EXPECT_EQ(read_text(host("home/logotemp.dat")), c.scratch);
        EXPECT_EQ(run.logo_store.State().HomeDir, "C:\\home");
        EXPECT_EQ(run.view.previews[0].Image(), held(original(Slot::StartUp)));
    }
}

TEST_F(LogoStoreTest, RefreshFailures)
{
    struct Case {
        char const* name;
        std::function<void(LogoStoreTest&)> arrange;
        char const* message;
        // Which previews hold their logo afterwards, in slot order.
        std::array<bool, 3> loaded;
    };
    Case const cases[] = {
        { "original is a plain file",
            [](LogoStoreTest& t) { write_text(t.host("home/original"), "x"); },
            "I/O error 183", { true, true, true } },
        // A logo that does not exist shows an empty preview without a
        // report; the others still load.
        { "shutting-down logo missing",
            [](LogoStoreTest& t) { fs::remove(t.host("windows/logow.sys")); },
            "<none>", { true, false, true } },
        { "start-up logo missing, as on most systems",
            [](LogoStoreTest& t) { fs::remove(t.host("logo.sys")); },
            "<none>", { false, true, true } },
        // A logo cut short on the drive would draw as nothing: it is
        // reported.
        { "switch-off logo cut short",
            [](LogoStoreTest& t) {
                Bytes const whole = t.original(Slot::Off);
                t.write(t.host("windows/logos.sys"), Bytes(whole.begin(), whole.begin() + 100));
            },
            "Bitmap image is not valid", { true, true, false } },
        { "start-up logo not a bitmap",
            [](LogoStoreTest& t) { write_text(t.host("logo.sys"), "not a bitmap at all"); },
            "Bitmap image is not valid", { false, true, true } },
        { "two previews fail, the first is reported",
            [](LogoStoreTest& t) {
                write_text(t.host("windows/logow.sys"), "BM but nothing after");
                write_text(t.host("windows/logos.sys"), "not a bitmap at all");
            },
            "Bitmap image is not valid", { true, false, false } },
        // Nothing is staged on c:: a plain file named like the old staging
        // folder is no matter.
        { "a file named temp on c:", [](LogoStoreTest& t) { write_text(t.host("temp"), "x"); }, "<none>",
            { true, true, true } },
    };
    for (auto const& test_case : cases) {
        LogoStoreTest& t = *this;
        fs::remove_all(host("home/original"));
        fs::remove_all(host("temp"));
        for (Slot slot : AllSlots)
            write(host(system_file(slot)), original(slot));
        FreshRun run;
        test_case.arrange(t);

        EXPECT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), test_case.message) << test_case.name;

        for (Slot slot : AllSlots) {
            auto index = static_cast<std::size_t>(slot);
            EXPECT_EQ(!run.view.previews[index].Empty(), test_case.loaded[index])
                << test_case.name << ", slot " << index;
        }
    }
}

// A preview shows what its logo file holds: nothing for a logo that does
// not exist, whatever an earlier version left in the staging folder.
TEST_F(LogoStoreTest, MissingLogoShowsAnEmptyPreviewEvenBesideAnOlderCopy)
{
    fs::remove(host("windows/logos.sys"));
    fs::create_directory(host("temp"));
    write(host("temp/logos.bmp"), bitmap(7));

    EXPECT_EQ(error_of([&] { logo_store.StartUpRefresh(); }), "<none>");

    EXPECT_FALSE(fs::exists(host("home/original/logos.sys")));
    EXPECT_TRUE(fs::exists(host("home/original/logo.sys")));
    EXPECT_TRUE(view.previews[2].Empty());
    EXPECT_EQ(preview(Slot::Shutting), held(original(Slot::Shutting)));
}

// A start-up screen of 320 x 400 pixels, and a made-up IO.SYS holding it.
Bytes screen(int variant)
{
    return vcl::testing::build_bitmap(
        320, 400, [variant](int x, int y) { return static_cast<std::uint8_t>((x / 20 + y / 25) * variant % 236); });
}
Bytes io_sys_with(Bytes const& screen)
{
    return logo::testing::made_up_io_sys(logo::testing::compress_screen(screen));
}

// With no start-up logo the start-up preview shows the screen built into
// the system files, as the machine does, and nothing is written for it.
TEST_F(LogoStoreTest, NoStartUpLogoShowsTheScreenBuiltIntoTheSystemFiles)
{
    Bytes const first = screen(3);
    Bytes const second = screen(5);
    // Its chain of blocks cut short by the file's end.
    Bytes cut_short = io_sys_with(first);
    cut_short.resize(logo::testing::IoSysLayout {}.offset + logo::testing::compress_screen(first).size() / 2);
    struct Case {
        char const* name;
        bool start_up_logo;
        std::optional<Bytes> io_sys;
        std::optional<Bytes> winboot_sys;
        std::optional<Bytes> shown; // nothing for an empty preview
    };
    Case const cases[] = {
        { "in io.sys", false, io_sys_with(first), std::nullopt, first },
        { "in winboot.sys, io.sys of another system", false, logo::testing::io_sys_without_screen(),
            io_sys_with(second), second },
        { "in winboot.sys alone", false, std::nullopt, io_sys_with(second), second },
        { "in both: io.sys first", false, io_sys_with(first), io_sys_with(second), first },
        { "in neither", false, logo::testing::io_sys_without_screen(), std::nullopt, std::nullopt },
        { "no system files", false, std::nullopt, std::nullopt, std::nullopt },
        { "cut short", false, cut_short, std::nullopt, std::nullopt },
        { "a start-up logo there", true, io_sys_with(first), std::nullopt, original(Slot::StartUp) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host("home/original"));
        fs::remove_all(host("temp"));
        for (char const* name : { "logo.sys", "IO.SYS", "WINBOOT.SYS" })
            fs::remove(host(name));
        if (c.start_up_logo)
            write(host("logo.sys"), original(Slot::StartUp));
        if (c.io_sys)
            write(host("IO.SYS"), *c.io_sys);
        if (c.winboot_sys)
            write(host("WINBOOT.SYS"), *c.winboot_sys);
        FreshRun run;
        EXPECT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), "<none>");
        vcl::TPicture const& start_up = run.view.previews[0];
        if (c.shown) {
            EXPECT_EQ(start_up.Image(), held(*c.shown));
            EXPECT_NE(start_up.Pixels(), nullptr);
        } else {
            EXPECT_TRUE(start_up.Empty());
        }
        EXPECT_EQ(run.view.previews[1].Image(), held(original(Slot::Shutting)));
        // Nothing written: no start-up logo or backup of one, no copy on
        // the drive, the system files as they were.
        EXPECT_EQ(fs::exists(host("logo.sys")), c.start_up_logo);
        EXPECT_FALSE(fs::exists(host("temp")));
        EXPECT_EQ(fs::exists(host("home/original/logo.sys")), c.start_up_logo);
        EXPECT_EQ(read(host("IO.SYS")), c.io_sys);
        EXPECT_EQ(read(host("WINBOOT.SYS")), c.winboot_sys);
    }
}

// A start-up logo chosen on such a machine is shown and written as any
// other; the restore takes it away again, and the preview shows the
// built-in screen once more.
TEST_F(LogoStoreTest, RestoreThatTakesAwayAnAddedStartUpLogoShowsTheBuiltInScreenAgain)
{
    Bytes const built_in = screen(7);
    fs::remove(host("logo.sys"));
    write(host("IO.SYS"), io_sys_with(built_in));
    logo_store.StartUpRefresh();
    EXPECT_EQ(preview(Slot::StartUp), held(built_in));

    logo_store.MarkLogo(Slot::StartUp);
    view.chosen_file = "c:\\bitmaps\\new.bmp";
    logo_store.Confirm();
    EXPECT_EQ(system_logo(Slot::StartUp), chosen_bitmap());
    EXPECT_EQ(preview(Slot::StartUp), held(chosen_bitmap()));

    EXPECT_EQ(error_of([&] { logo_store.RestoreBackups(); }), "<none>");
    EXPECT_FALSE(fs::exists(host("logo.sys")));
    EXPECT_EQ(preview(Slot::StartUp), held(built_in));
    EXPECT_EQ(read(host("IO.SYS")), io_sys_with(built_in));
}

TEST_F(LogoStoreTest, ConfirmWritesTheChosenBitmapOverEveryMarkedLogo)
{
    using Marks = std::vector<Slot>;
    Marks const cases[] = {
        { Slot::Shutting },
        { Slot::StartUp, Slot::Off },
        { Slot::Off, Slot::StartUp, Slot::Shutting, Slot::Off },
    };
    for (auto const& marks : cases) {
        for (Slot slot : AllSlots)
            write(host(system_file(slot)), original(slot));
        logo_store.StartUpRefresh();
        for (Slot slot : marks)
            logo_store.MarkLogo(slot);
        EXPECT_TRUE(view.choosing);
        view.chosen_file = "c:\\BITMAPS\\New.BMP";

        logo_store.Confirm();

        for (Slot slot : AllSlots) {
            bool marked = std::find(marks.begin(), marks.end(), slot) != marks.end();
            auto expected = marked ? chosen_bitmap() : original(slot);
            EXPECT_EQ(system_logo(slot), expected) << "slot " << static_cast<int>(slot) << " of " << marks.size();
            EXPECT_EQ(preview(slot), held(expected)) << "slot " << static_cast<int>(slot) << " of " << marks.size();
            EXPECT_FALSE(logo_store.State().ChangeFlag(slot));
        }
        EXPECT_FALSE(view.choosing);
        EXPECT_FALSE(fs::exists(host("temp")));
    }
}

// The road of one event: the shutting-down logo replaced, the bytes written
// equal to the chosen file's after its 14-byte header, the header written
// anew with the same length.
TEST_F(LogoStoreTest, ReplacingTheShuttingDownLogoWritesTheChosenBitmap)
{
    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::Shutting);
    view.chosen_file = "C:\\bitmaps\\new.bmp";

    logo_store.Confirm();

    auto written = read(host("windows/logow.sys")).value();
    auto chosen = chosen_bitmap();
    ASSERT_EQ(written.size(), chosen.size());
    EXPECT_TRUE(std::equal(written.begin() + 14, written.end(), chosen.begin() + 14));
    EXPECT_EQ(written[0], 'B');
    EXPECT_EQ(written[1], 'M');
    EXPECT_EQ(system_logo(Slot::StartUp), original(Slot::StartUp));
    EXPECT_EQ(system_logo(Slot::Off), original(Slot::Off));
}

TEST_F(LogoStoreTest, FailedConfirmKeepsThePanelAndTheMarks)
{
    write_text(host("bitmaps/text.bmp"), "plain text, no bitmap");
    write(host("bitmaps/empty.bmp"), {});
    // Bitmaps the picture object cannot draw.
    Bytes truncated = chosen_bitmap();
    truncated.resize(truncated.size() - 20);
    write(host("bitmaps/truncated.bmp"), truncated);
    Bytes huge = chosen_bitmap(); // 1 KB claiming 100000 x 100000 pixels
    huge.resize(1024);
    for (std::size_t at : { 18u, 22u }) {
        huge[at] = 0xA0;
        huge[at + 1] = 0x86;
        huge[at + 2] = 0x01;
    }
    write(host("bitmaps/huge.bmp"), huge);
    Bytes compressed = chosen_bitmap();
    compressed[30] = 4; // a compression nothing here draws
    write(host("bitmaps/compressed.bmp"), compressed);
    Bytes odd_depth = chosen_bitmap();
    odd_depth[28] = 7; // bits a pixel
    write(host("bitmaps/depth.bmp"), odd_depth);
    struct Case {
        char const* name;
        std::string chosen;
        std::function<void(LogoStoreTest&)> arrange;
        char const* message;
        // What the start-up and switch-off logos hold afterwards: the chosen
        // bitmap or their original.
        bool start_up_replaced;
        bool off_replaced;
        bool start_up_preview_replaced;
    };
    Case const cases[] = {
        { "nothing selected", "", {}, "Unknown picture file extension (.)", false, false, false },
        { "not a bitmap", "c:\\bitmaps\\text.bmp", {}, "Bitmap image is not valid", false, false, false },
        { "missing file", "c:\\bitmaps\\gone.bmp", {}, "Cannot open file c:\\bitmaps\\gone.bmp", false, false, false },
        // An empty file would write an empty logo: refused before anything is written.
        { "empty file", "c:\\bitmaps\\empty.bmp", {}, "Bitmap image is not valid", false, false, false },
        // So is any bitmap that cannot be drawn.
        { "truncated bitmap", "c:\\bitmaps\\truncated.bmp", {}, "Bitmap image is not valid", false, false, false },
        { "header claiming 100000 x 100000", "c:\\bitmaps\\huge.bmp", {}, "Bitmap image is not valid", false, false,
            false },
        { "unknown compression", "c:\\bitmaps\\compressed.bmp", {}, "Bitmap image is not valid", false, false,
            false },
        { "unknown depth", "c:\\bitmaps\\depth.bmp", {}, "Bitmap image is not valid", false, false, false },
        // The preview takes the new picture only once its logo holds it.
        { "start-up logo read-only", "c:\\bitmaps\\new.bmp",
            [](LogoStoreTest& t) { fs::permissions(t.host("logo.sys"), fs::perms::owner_read | fs::perms::group_read); },
            "Cannot create file c:\\logo.sys", false, false, false },
        { "switch-off logo read-only", "c:\\bitmaps\\new.bmp",
            [](LogoStoreTest& t) {
                fs::permissions(t.host("windows/logos.sys"), fs::perms::owner_read | fs::perms::group_read);
            },
            "Cannot create file c:\\windows\\logos.sys", true, false, true },
    };
    for (auto const& test_case : cases) {
        for (Slot slot : AllSlots) {
            fs::permissions(host(system_file(slot)), fs::perms::owner_read | fs::perms::owner_write);
            write(host(system_file(slot)), original(slot));
        }
        FreshRun run;
        run.logo_store.StartUpRefresh();
        if (test_case.arrange)
            test_case.arrange(*this);
        run.logo_store.MarkLogo(Slot::StartUp);
        run.logo_store.MarkLogo(Slot::Off);
        run.view.chosen_file = test_case.chosen;

        EXPECT_EQ(error_of([&] { run.logo_store.Confirm(); }), test_case.message) << test_case.name;

        EXPECT_TRUE(run.view.choosing) << test_case.name;
        EXPECT_TRUE(run.logo_store.State().ChangeStartUp) << test_case.name;
        EXPECT_TRUE(run.logo_store.State().ChangeOff) << test_case.name;
        EXPECT_FALSE(run.logo_store.State().ChangeShutting) << test_case.name;
        EXPECT_EQ(system_logo(Slot::StartUp), test_case.start_up_replaced ? chosen_bitmap() : original(Slot::StartUp))
            << test_case.name;
        EXPECT_EQ(system_logo(Slot::Off), test_case.off_replaced ? chosen_bitmap() : original(Slot::Off))
            << test_case.name;
        EXPECT_EQ(system_logo(Slot::Shutting), original(Slot::Shutting)) << test_case.name;
        EXPECT_EQ(run.view.previews[0].Image(),
            held(test_case.start_up_preview_replaced ? chosen_bitmap() : original(Slot::StartUp)))
            << test_case.name;
        EXPECT_EQ(run.view.previews[2].Image(), held(original(Slot::Off))) << test_case.name;
        EXPECT_EQ(run.view.previews[1].Image(), held(original(Slot::Shutting))) << test_case.name;
    }
}

// After a confirm, failed or not, every preview shows what its logo then
// holds, whatever changed it since the start-up; a logo that cannot be read
// leaves its preview empty, and the report says why, beside the confirm's
// own failure.
TEST_F(LogoStoreTest, AfterAConfirmEveryPreviewShowsWhatItsLogoHolds)
{
    struct Case {
        char const* name;
        bool off_read_only;
        bool shutting_broken;
        std::string message;
        bool choosing_after;
    };
    // The switch-off logo, changed outside the program, is kept before it
    // is written over, and the report says so.
    std::string const kept = kept_report("c:\\windows\\logos.sys", "logos.sys");
    Case const cases[] = {
        { "confirm done", false, false, kept, false },
        // What was kept is said beneath what failed.
        { "confirm done, a logo broken meanwhile", false, true, "Bitmap image is not valid", false },
        { "confirm refused by a read-only logo", true, false, "Cannot create file c:\\windows\\logos.sys", true },
        { "both", true, true, "Cannot create file c:\\windows\\logos.sys. Bitmap image is not valid", true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kept_folder());
        for (Slot slot : AllSlots) {
            fs::permissions(host(system_file(slot)), fs::perms::owner_read | fs::perms::owner_write);
            write(host(system_file(slot)), original(slot));
        }
        FreshRun run;
        run.logo_store.StartUpRefresh();
        // Changed behind the program's back, as by another program.
        write(host("windows/logow.sys"), c.shutting_broken ? Bytes(20, 'x') : bitmap(8));
        write(host("windows/logos.sys"), bitmap(9));
        if (c.off_read_only)
            fs::permissions(host("windows/logos.sys"), fs::perms::owner_read);
        run.logo_store.MarkLogo(Slot::StartUp);
        run.logo_store.MarkLogo(Slot::Off);
        run.view.chosen_file = "c:\\bitmaps\\new.bmp";

        EXPECT_EQ(error_of([&] { run.logo_store.Confirm(); }), c.message);

        EXPECT_EQ(run.view.choosing, c.choosing_after);
        EXPECT_EQ(run.view.previews[0].Image(), held(chosen_bitmap()));
        if (c.shutting_broken)
            EXPECT_TRUE(run.view.previews[1].Empty());
        else
            EXPECT_EQ(run.view.previews[1].Image(), held(bitmap(8)));
        EXPECT_EQ(run.view.previews[2].Image(), held(c.off_read_only ? bitmap(9) : chosen_bitmap()));
        EXPECT_EQ(read(kept_folder() / "logos.sys"), bitmap(9));
    }
}

// The backup moved away while the program runs: a confirm then writes
// nothing, since the logos it replaced could never be put back.
TEST_F(LogoStoreTest, ConfirmWritesNothingOnceTheBackupHasGone)
{
    logo_store.StartUpRefresh();
    fs::rename(host("home/original"), host("home/moved"));
    logo_store.MarkLogo(Slot::Shutting);
    view.chosen_file = "c:\\bitmaps\\new.bmp";

    EXPECT_EQ(error_of([&] { logo_store.Confirm(); }),
        "The back-up folder C:\\home\\original is not there, so no logo is changed");

    EXPECT_EQ(system_logo(Slot::Shutting), original(Slot::Shutting));
    EXPECT_TRUE(view.choosing);
    fs::rename(host("home/moved"), host("home/original"));
    EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), "<none>");
    EXPECT_EQ(system_logo(Slot::Shutting), chosen_bitmap());
}

TEST_F(LogoStoreTest, SaveOnAFullDiskLeavesTheOldLogo)
{
    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::StartUp);
    view.chosen_file = "c:\\bitmaps\\new.bmp";
    {
        win32::ScopedSysCalls calls;
        calls->write = [](int, void const*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), "Stream write error");
    }
    EXPECT_EQ(system_logo(Slot::StartUp), original(Slot::StartUp));
    EXPECT_EQ(preview(Slot::StartUp), held(original(Slot::StartUp))) << "the preview shows what the logo holds";
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(host("")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "bitmaps", "home", "logo.sys", "windows" }))
        << "no scratch file is left beside the logo";
    EXPECT_TRUE(view.choosing);
}

TEST_F(LogoStoreTest, CancelWritesNothingAndClearsTheMarks)
{
    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::StartUp);
    logo_store.MarkLogo(Slot::Shutting);
    view.chosen_file = "c:\\bitmaps\\new.bmp";

    logo_store.Cancel();
    logo_store.MarkLogo(Slot::Off);

    EXPECT_FALSE(logo_store.State().ChangeStartUp);
    EXPECT_FALSE(logo_store.State().ChangeShutting);
    EXPECT_TRUE(logo_store.State().ChangeOff);
    for (Slot slot : AllSlots)
        EXPECT_EQ(system_logo(slot), original(slot));
}

// A chosen bitmap the boot screen cannot show is asked about once, before
// anything is written: cancelled, nothing is written and the chooser stays
// open with its marks; written as it is, the logos get its bytes; made into
// a logo, every marked logo gets the same good logo of the picture, and
// its preview shows it. A good logo is written with no question.
TEST_F(LogoStoreTest, ABitmapTheBootScreenCannotShowIsAskedAboutBeforeAnythingIsWritten)
{
    vcl::testing::BitmapLayout photo_layout;
    photo_layout.width = 640;
    photo_layout.height = 480;
    photo_layout.bit_count = 24;
    Bytes const photo = vcl::testing::build_direct_bitmap(photo_layout, [](int, int) {
        return vcl::testing::Colour { 200, 100, 50 };
    });
    Bytes const good_logo = vcl::testing::build_bitmap(320, 400, [](int x, int y) {
        return static_cast<std::uint8_t>((x / 40 + y / 50) % 256);
    });
    write(host("bitmaps/photo.bmp"), photo);
    write(host("bitmaps/logo.bmp"), good_logo);

    using store::NotALogoAnswer;
    enum class Outcome { Untouched, AsItIs, MadeLogo };
    struct Case {
        char const* file;
        NotALogoAnswer answer;
        std::size_t questions;
        Outcome outcome;
    };
    Case const cases[] = {
        { "c:\\bitmaps\\logo.bmp", NotALogoAnswer::Cancel, 0, Outcome::AsItIs },
        { "c:\\bitmaps\\photo.bmp", NotALogoAnswer::Cancel, 1, Outcome::Untouched },
        { "c:\\bitmaps\\photo.bmp", NotALogoAnswer::WriteAsItIs, 1, Outcome::AsItIs },
        { "c:\\bitmaps\\photo.bmp", NotALogoAnswer::MakeLogo, 1, Outcome::MadeLogo },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " answered " + std::to_string(static_cast<int>(c.answer)));
        for (Slot slot : AllSlots)
            write(host(system_file(slot)), original(slot));
        FreshRun run;
        run.logo_store.StartUpRefresh();
        run.logo_store.MarkLogo(Slot::StartUp);
        run.logo_store.MarkLogo(Slot::Off);
        run.view.chosen_file = c.file;
        run.view.answer = c.answer;

        run.logo_store.Confirm();

        ASSERT_EQ(run.view.questions.size(), c.questions);
        if (c.questions > 0) {
            std::string const& what = run.view.questions[0].at(0);
            EXPECT_NE(what.find("\"c:\\bitmaps\\photo.bmp\""), std::string::npos) << what;
            EXPECT_NE(what.find("640 x 480 pixels in millions of colours (24-bit)"), std::string::npos) << what;
        }
        EXPECT_EQ(system_logo(Slot::Shutting), original(Slot::Shutting)) << "an unmarked logo";
        EXPECT_EQ(run.view.choosing, c.outcome == Outcome::Untouched);
        EXPECT_EQ(run.logo_store.State().ChangeStartUp, c.outcome == Outcome::Untouched);
        Bytes const chosen = c.questions == 0 ? good_logo : photo;
        for (Slot slot : { Slot::StartUp, Slot::Off }) {
            Bytes const written = system_logo(slot);
            Bytes const shown = run.view.previews[static_cast<std::size_t>(slot)].Image();
            switch (c.outcome) {
            case Outcome::Untouched:
                EXPECT_EQ(written, original(slot));
                break;
            case Outcome::AsItIs:
                EXPECT_EQ(written, chosen);
                EXPECT_EQ(shown, held(chosen));
                break;
            case Outcome::MadeLogo: {
                EXPECT_TRUE(logo::check_logo(written).good());
                EXPECT_EQ(written, system_logo(Slot::StartUp)) << "the same logo over every marked one";
                EXPECT_EQ(shown, held(written));
                // The picture fills the 4:3 screen: every pixel its colour.
                ASSERT_EQ(written.size(), 1078u + 320u * 400u);
                int off_colour = 0;
                for (std::size_t i = 1078; i < written.size(); ++i) {
                    std::size_t const entry = 54 + 4 * std::size_t { written[i] };
                    off_colour += std::abs(written[entry + 2] - 200) + std::abs(written[entry + 1] - 100)
                            + std::abs(written[entry] - 50)
                        > 6;
                }
                EXPECT_EQ(off_colour, 0);
                break;
            }
            }
        }
    }
}

// A chosen file that is no bitmap that can be drawn is "Bitmap image is not
// valid", with why beneath it in the check's words; when it is a picture
// all the same (a photo saved under a ".bmp" name), Make Logo is offered,
// and made, every marked logo gets a good logo of it.
TEST_F(LogoStoreTest, AFileThatIsNoBitmapSaysWhyAndAPictureIsOfferedMakeLogo)
{
    vcl::PixelImage photo;
    photo.width = 64;
    photo.height = 40;
    photo.rgba.assign(64 * 40 * 4, 255);
    for (std::size_t i = 0; i < photo.rgba.size(); i += 4)
        photo.rgba[i + 1] = 90;
    companion::testing::PngOptions options;
    options.colours = companion::testing::PngColours::Rgb;
    write(host("bitmaps/photo.bmp"), companion::testing::encode_png(photo, options));
    Bytes cut = vcl::testing::build_bitmap(320, 400, [](int, int) { return 3; });
    cut.resize(cut.size() - 700);
    write(host("bitmaps/cut.bmp"), cut);
    std::string const text = "not a picture, only a note of some length\n";
    write(host("bitmaps/text.bmp"), Bytes(text.begin(), text.end()));

    using store::NotALogoAnswer;
    struct Case {
        char const* file;
        NotALogoAnswer answer;
        char const* why; // beneath "Bitmap image is not valid", or "" when a logo is offered
        bool made;
    };
    Case const cases[] = {
        { "c:\\bitmaps\\cut.bmp", NotALogoAnswer::MakeLogo, "the pixel data stops 700 bytes short", false },
        { "c:\\bitmaps\\text.bmp", NotALogoAnswer::MakeLogo, "not a Windows bitmap file (it does not start with \"BM\")",
            false },
        { "c:\\bitmaps\\photo.bmp", NotALogoAnswer::Cancel, "", false },
        { "c:\\bitmaps\\photo.bmp", NotALogoAnswer::MakeLogo, "", true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        for (Slot slot : AllSlots)
            write(host(system_file(slot)), original(slot));
        FreshRun run;
        run.logo_store.StartUpRefresh();
        run.logo_store.MarkLogo(Slot::StartUp);
        run.logo_store.MarkLogo(Slot::Off);
        run.view.chosen_file = c.file;
        run.view.answer = c.answer;
        std::string message;
        std::string detail;
        try {
            run.logo_store.Confirm();
        } catch (rtl::Exception const& error) {
            message = error.Message();
            detail = error.Detail();
        }
        if (*c.why) {
            EXPECT_EQ(message, "Bitmap image is not valid");
            EXPECT_EQ(detail, c.why);
            EXPECT_TRUE(run.view.picture_questions.empty());
        } else {
            EXPECT_EQ(message, "");
            ASSERT_EQ(run.view.picture_questions.size(), 1u);
            std::string const& what = run.view.picture_questions[0].at(0);
            EXPECT_NE(what.find("not a Windows bitmap file"), std::string::npos) << what;
            EXPECT_NE(what.find("It is a PNG picture of 64 x 40 pixels"), std::string::npos) << what;
        }
        EXPECT_TRUE(run.view.questions.empty());
        EXPECT_EQ(system_logo(Slot::Shutting), original(Slot::Shutting));
        for (Slot slot : { Slot::StartUp, Slot::Off }) {
            if (c.made)
                EXPECT_TRUE(logo::check_logo(system_logo(slot)).good());
            else
                EXPECT_EQ(system_logo(slot), original(slot));
        }
        EXPECT_EQ(run.view.choosing, !c.made);
    }
}

TEST_F(LogoStoreTest, RestorePutsTheBackupsBackFromWhereverTheChooserWent)
{
    logo_store.StartUpRefresh();
    for (Slot slot : AllSlots)
        logo_store.MarkLogo(slot);
    view.chosen_file = "c:\\bitmaps\\new.bmp";
    logo_store.Confirm();
    // The chooser moves the current directory as the user browses.
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\bitmaps"));

    for (int round = 1; round <= 2; ++round) {
        logo_store.RestoreBackups();

        for (Slot slot : AllSlots) {
            EXPECT_EQ(system_logo(slot), original(slot)) << "round " << round;
            EXPECT_EQ(preview(slot), held(original(slot))) << "round " << round;
        }
        char directory[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, directory);
        EXPECT_STREQ(directory, "C:\\home");
    }
}

// A backup that is not whole, or that has gone while the program runs, is
// reported with what it lacks, and nothing of it is restored: the logos
// keep what they hold and the previews show it.
TEST_F(LogoStoreTest, RestoreOfABackupThatIsNotWholeRestoresNothingAndSaysWhatIsMissing)
{
    struct Case {
        char const* name;
        std::function<void(LogoStoreTest&)> damage;
        char const* message;
    };
    std::string const not_whole = "The back-up in C:\\home\\original is not whole, so nothing of it is restored: ";
    Case const cases[] = {
        { "a copy missing", [](LogoStoreTest& t) { fs::remove(t.host("home/original/logow.sys")); },
            "logow.sys is missing" },
        { "two copies missing",
            [](LogoStoreTest& t) {
                fs::remove(t.host("home/original/logow.sys"));
                fs::remove(t.host("home/original/logos.sys"));
            },
            "logow.sys and logos.sys are missing" },
        { "the record of absent logos missing", [](LogoStoreTest& t) { fs::remove(t.host("home/original/absent.dat")); },
            "absent.dat is missing" },
        { "the drive record missing", [](LogoStoreTest& t) { fs::remove(t.host("home/original/drive.dat")); },
            "drive.dat is missing" },
        { "the folder moved away",
            [](LogoStoreTest& t) { fs::rename(t.host("home/original"), t.host("home/moved")); },
            "The back-up folder C:\\home\\original is not there, so nothing is restored" },
        { "another drive's backup put in its place",
            [](LogoStoreTest& t) { write_text(t.host("home/original/drive.dat"), "folder /elsewhere\r\n"); },
            "The back-up folder C:\\home\\original holds another drive's logos, so nothing is restored" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host("home/original"));
        fs::remove_all(host("home/moved"));
        for (Slot slot : AllSlots)
            write(host(system_file(slot)), original(slot));
        FreshRun run;
        run.logo_store.StartUpRefresh();
        write(host("windows/logow.sys"), chosen_bitmap());
        write(host("windows/logos.sys"), bitmap(9));
        c.damage(*this);

        std::string const message = error_of([&] { run.logo_store.RestoreBackups(); });
        EXPECT_EQ(message, std::string(c.message).starts_with("The") ? std::string(c.message) : not_whole + c.message);

        EXPECT_EQ(system_logo(Slot::StartUp), original(Slot::StartUp));
        EXPECT_EQ(system_logo(Slot::Shutting), chosen_bitmap());
        EXPECT_EQ(system_logo(Slot::Off), bitmap(9));
        EXPECT_EQ(run.view.previews[1].Image(), held(chosen_bitmap()));
        EXPECT_EQ(run.view.previews[2].Image(), held(bitmap(9)));
        char directory[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, directory);
        EXPECT_STREQ(directory, "C:\\home");
    }
}

TEST_F(LogoStoreTest, RestoreAfterARefreshThatStoppedEarlyWritesNothing)
{
    fs::remove(host("home/logo.dat"));
    EXPECT_EQ(error_of([&] { logo_store.StartUpRefresh(); }), "File not found");
    // A backup folder that some other run left at the root, where an empty
    // home would look for it.
    fs::create_directories(host("original"));
    write(host("original/logo.sys"), chosen_bitmap());

    EXPECT_EQ(error_of([&] { logo_store.RestoreBackups(); }),
        "The logos have no back-up yet, so they are not changed: File not found");

    for (Slot slot : AllSlots)
        EXPECT_EQ(system_logo(slot), original(slot));
    EXPECT_FALSE(fs::exists(host("temp")));
}

// Nothing is written on c: but the logos: no staging folder is made, a
// c:\temp of the user's is left as it is, files of the preview copies'
// names included, and the close-down removes nothing.
TEST_F(LogoStoreTest, TheUsersTempFolderIsNeverTouched)
{
    fs::create_directory(host("temp"));
    write(host("temp/logo.bmp"), bitmap(7));     // a new logo the user made there
    write(host("temp/logos.bmp"), original(Slot::Off));
    write_text(host("temp/notes.txt"), "mine");
    auto const before = files_on_c();

    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::Shutting);
    view.chosen_file = "c:\\temp\\logo.bmp";
    logo_store.Confirm();
    logo_store.RestoreBackups();
    logo_store.CloseDown();

    auto after = files_on_c();
    EXPECT_EQ(after, before);
    EXPECT_EQ(read(host("temp/logo.bmp")), bitmap(7));
}

// An earlier version staged copies of the logos in c:\temp and left them
// when a run did not end by Exit. The folder goes, copies and all, only
// when it holds nothing but copies that the program could have made: each
// of a copy's name and equal to its logo now or to its backup.
TEST_F(LogoStoreTest, AStagingFolderOfAnEarlierVersionIsRemovedOnlyWhenItHoldsNothingButItsCopies)
{
    struct Case {
        char const* name;
        std::vector<std::pair<char const*, Bytes>> files; // inside c:\temp
        bool removed;
    };
    Case const cases[] = {
        { "the three copies",
            { { "logo.bmp", original(Slot::StartUp) }, { "logow.bmp", original(Slot::Shutting) },
                { "logos.bmp", original(Slot::Off) } },
            true },
        { "one copy, of the backup, in capitals", { { "LOGOW.BMP", original(Slot::Shutting) } }, true },
        { "a copy of the logo since replaced", { { "logos.bmp", chosen_bitmap() } }, true },
        { "the copies and a file of the user's",
            { { "logo.bmp", original(Slot::StartUp) }, { "notes.txt", Bytes { 'x' } } }, false },
        { "a logo.bmp of the user's", { { "logo.bmp", bitmap(7) } }, false },
        { "a copy under another slot's name", { { "logow.bmp", original(Slot::Off) } }, false },
        { "empty", {}, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host("home/original"));
        fs::remove_all(host("temp"));
        for (Slot slot : AllSlots)
            write(host(system_file(slot)), original(slot));
        {
            FreshRun first;
            first.logo_store.StartUpRefresh();
        }
        write(host("windows/logos.sys"), chosen_bitmap());
        fs::create_directory(host("temp"));
        for (auto const& [name, bytes] : c.files)
            write(host("temp") / name, bytes);
        // A read-only logo gave a read-only copy.
        if (!c.files.empty())
            fs::permissions(host("temp") / c.files[0].first, fs::perms::owner_read);

        FreshRun run;
        EXPECT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), "<none>");

        EXPECT_EQ(!fs::exists(host("temp")), c.removed);
        if (!c.removed) {
            for (auto const& [name, bytes] : c.files)
                EXPECT_EQ(read(host("temp") / name), bytes) << name;
        }
    }
}

// The host calls that fail with `error` once `room` bytes have been written,
// as on a disk that fills part way.
std::function<ssize_t(int, void const*, size_t)> write_filling_after(std::size_t room, int error)
{
    return [real = win32::sys_calls().write, room, error](int fd, void const* buffer, size_t count) mutable -> ssize_t {
        if (room == 0) {
            errno = error;
            return -1;
        }
        ssize_t const written = real(fd, buffer, count < room ? count : room);
        if (written > 0)
            room -= std::size_t(written);
        return written;
    };
}

// The backup folder appears whole or not at all. A copy that fails leaves
// no backup folder and no scratch folder, reports the system's error, and
// the next start makes the backup whole.
TEST_F(LogoStoreTest, BackupIsWholeOrNotThere)
{
    struct Case {
        char const* name;
        std::function<void(win32::SysCalls&)> fault;
        char const* message;
    };
    Case const cases[] = {
        { "disk full during the second copy",
            [](win32::SysCalls& calls) { calls.write = write_filling_after(original(Slot::StartUp).size() + 100, ENOSPC); },
            "I/O error 112" },
        { "disk full at once", [](win32::SysCalls& calls) { calls.write = write_filling_after(0, ENOSPC); },
            "I/O error 112" },
        { "flush fails",
            [](win32::SysCalls& calls) {
                calls.fsync = [](int) {
                    errno = EIO;
                    return -1;
                };
            },
            "I/O error 31" },
        { "rename to original fails",
            [](win32::SysCalls& calls) {
                calls.rename = [real = calls.rename](char const* from, char const* to) {
                    if (std::string(to).ends_with("/original")) {
                        errno = EACCES;
                        return -1;
                    }
                    return real(from, to);
                };
            },
            "File access denied" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host("home/original"));
        {
            FreshRun run;
            win32::ScopedSysCalls calls;
            c.fault(*calls);
            EXPECT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), c.message);
        }
        EXPECT_EQ(names_in(host("home")), (std::vector<std::string> { "logo.dat" }));

        FreshRun next;
        EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), "<none>");
        EXPECT_EQ(names_in(host("home/original")),
            (std::vector<std::string> { "absent.dat", "copies.dat", "drive.dat", "logo.sys", "logos.sys", "logow.sys" }));
        for (Slot slot : AllSlots)
            EXPECT_EQ(read(host("home/original") / fs::path(system_file(slot)).filename()), original(slot));
        EXPECT_EQ(read_text(host("home/original/absent.dat")), "");
    }
}

// A full home disk at the first start: no backup, but the three previews
// show what the drive holds, and one report says that the home folder's
// disk is full and what it means.
TEST_F(LogoStoreTest, AFullHomeDiskAtTheFirstStartShowsThePreviewsAndSaysWhy)
{
    std::string message;
    std::string detail;
    {
        win32::ScopedSysCalls calls;
        calls->write = write_filling_after(0, ENOSPC);
        try {
            logo_store.StartUpRefresh();
        } catch (rtl::Exception const& error) {
            message = error.Message();
            detail = error.Detail();
        }
    }
    EXPECT_EQ(message, "I/O error 112");
    EXPECT_EQ(detail,
        "The disk of the home folder C:\\home is full, so no back-up of the logos could be made. The previews show the "
        "logos as the drive holds them; no logo will be changed until a back-up can be made. Make room on that disk and "
        "start the program again.");
    for (Slot slot : AllSlots)
        EXPECT_EQ(preview(slot), held(original(slot)));
    EXPECT_FALSE(fs::exists(host("home/original")));
}

// A logo cut short on the drive is reported after an OK of another logo,
// not left as an empty preview without a word.
TEST_F(LogoStoreTest, ALogoCutShortIsReportedAfterAConfirmOfAnother)
{
    logo_store.StartUpRefresh();
    Bytes const whole = original(Slot::Off);
    write(host("windows/logos.sys"), Bytes(whole.begin(), whole.begin() + 100));
    logo_store.MarkLogo(Slot::StartUp);
    view.chosen_file = "c:\\bitmaps\\new.bmp";

    std::string detail;
    try {
        logo_store.Confirm();
    } catch (rtl::Exception const& error) {
        EXPECT_EQ(error.Message(), "Bitmap image is not valid");
        detail = error.Detail();
    }
    EXPECT_EQ(detail,
        "The logo c:\\windows\\logos.sys on the drive cannot be shown: it is cut short or damaged. Replace it, or "
        "restore the back-up.");
    EXPECT_TRUE(view.previews[2].Empty());
    EXPECT_EQ(preview(Slot::StartUp), held(chosen_bitmap()));
    EXPECT_EQ(system_logo(Slot::StartUp), chosen_bitmap());
}

// A backup copy is checked against what was recorded when the backup was
// made, or, in an earlier version's backup that has no such record, for a
// whole bitmap; a copy that differs is named and nothing is restored.
TEST_F(LogoStoreTest, ABackupCopyThatDiffersIsReportedAndNothingIsRestored)
{
    struct Case {
        char const* name;
        bool earlier_version;
        std::function<void(LogoStoreTest&)> damage;
        char const* message;
    };
    auto const cut_short = [](LogoStoreTest& t) {
        Bytes const whole = original(Slot::Shutting);
        write(t.host("home/original/logow.sys"), Bytes(whole.begin(), whole.end() - 30));
    };
    Case const cases[] = {
        { "cut short", false, cut_short,
            "The back-up in C:\\home\\original is damaged, so nothing of it is restored: logow.sys is not the copy "
            "that was made" },
        { "changed, its length kept", false,
            [](LogoStoreTest& t) {
                write(t.host("home/original/logo.sys"), bitmap(77));
                write(t.host("home/original/logos.sys"), bitmap(78));
            },
            "The back-up in C:\\home\\original is damaged, so nothing of it is restored: logo.sys and logos.sys are "
            "not the copies that were made" },
        { "an earlier version's, cut short", true, cut_short,
            "The back-up in C:\\home\\original is damaged, so nothing of it is restored: logow.sys is not a whole "
            "bitmap" },
        { "an earlier version's, whole", true, nullptr, "<none>" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host("home/original"));
        for (Slot slot : AllSlots)
            write(host(system_file(slot)), original(slot));
        FreshRun run;
        run.logo_store.StartUpRefresh();
        for (Slot slot : AllSlots)
            run.logo_store.MarkLogo(slot);
        run.view.chosen_file = "c:\\bitmaps\\new.bmp";
        run.logo_store.Confirm();
        if (c.earlier_version)
            fs::remove(host("home/original/copies.dat"));
        if (c.damage)
            c.damage(*this);

        EXPECT_EQ(error_of([&] { run.logo_store.RestoreBackups(); }), c.message);

        for (Slot slot : AllSlots)
            EXPECT_EQ(system_logo(slot), c.damage ? chosen_bitmap() : original(slot));
        // The check of an earlier version's whole backup is recorded.
        EXPECT_EQ(fs::exists(host("home/original/copies.dat")), !c.damage || !c.earlier_version);
    }
}

// A drive with none of the logos gets a backup that records all three as
// absent, so that a restore takes away a logo added later.
TEST_F(LogoStoreTest, ADriveWithNoLogoGetsABackupOfNoneAndRestoreTakesAwayWhatWasAdded)
{
    for (Slot slot : AllSlots)
        fs::remove(host(system_file(slot)));
    EXPECT_EQ(error_of([&] { logo_store.StartUpRefresh(); }), "<none>");
    EXPECT_EQ(names_in(host("home/original")), (std::vector<std::string> { "absent.dat", "copies.dat", "drive.dat" }));
    EXPECT_EQ(read_text(host("home/original/absent.dat")), "logo.sys\r\nlogow.sys\r\nlogos.sys\r\n");
    for (auto const& picture : view.previews)
        EXPECT_TRUE(picture.Empty());

    // A start-up logo put in, by this program or otherwise.
    logo_store.MarkLogo(Slot::StartUp);
    view.chosen_file = "c:\\bitmaps\\new.bmp";
    logo_store.Confirm();
    write(host("windows/logow.sys"), original(Slot::Shutting));
    FreshRun next;
    EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), "<none>");
    EXPECT_EQ(names_in(host("home/original")),
        (std::vector<std::string> { "absent.dat", "copies.dat", "drive.dat", "written.dat" }));
    EXPECT_EQ(next.view.previews[0].Image(), held(chosen_bitmap()));

    // The start-up logo is the one the program wrote; the shutting-down
    // logo came from elsewhere, and is kept before it is taken away.
    EXPECT_EQ(error_of([&] { next.logo_store.RestoreBackups(); }),
        kept_report("c:\\windows\\logow.sys", "logow.sys"));
    EXPECT_EQ(read(kept_folder() / "logow.sys"), original(Slot::Shutting));
    EXPECT_FALSE(fs::exists(kept_folder() / "logo.sys"));
    for (Slot slot : AllSlots)
        EXPECT_FALSE(fs::exists(host(system_file(slot))));
    for (auto const& picture : next.view.previews)
        EXPECT_TRUE(picture.Empty());
}

// Until the start-up has passed its backup step, a confirm and a restore
// write nothing and say why; the panel and the marks stay.
TEST_F(LogoStoreTest, NoLogoIsWrittenWithoutABackup)
{
    struct Case {
        char const* name;
        std::function<void(LogoStoreTest&)> arrange;
        std::function<void(win32::SysCalls&)> fault;
        char const* reason;
    };
    Case const cases[] = {
        { "no home record", [](LogoStoreTest& t) { fs::remove(t.host("home/logo.dat")); }, nullptr,
            "File not found" },
        { "home folder refuses the scratch record",
            [](LogoStoreTest& t) { write_text(t.host("home/logo.dat"), "C:\\elsewhere\r\n"); },
            [](win32::SysCalls& calls) { calls.open = FailingCall::open_failing("logotemp.dat", EACCES); },
            "File access denied" },
        { "disk full during the backup", nullptr,
            [](win32::SysCalls& calls) { calls.write = write_filling_after(0, ENOSPC); }, "I/O error 112" },
        { "backup folder name taken by a file",
            [](LogoStoreTest& t) { write_text(t.host("home/original"), "x"); }, nullptr, "I/O error 183" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host("home/original"));
        write_text(host("home/logo.dat"), "");
        if (c.arrange)
            c.arrange(*this);
        FreshRun run;
        {
            win32::ScopedSysCalls calls;
            if (c.fault)
                c.fault(*calls);
            EXPECT_EQ(error_of([&] { run.logo_store.StartUpRefresh(); }), c.reason);
        }
        std::string const expected = std::string("The logos have no back-up yet, so they are not changed: ") + c.reason;
        run.logo_store.MarkLogo(Slot::StartUp);
        run.logo_store.MarkLogo(Slot::Shutting);
        run.view.chosen_file = "c:\\bitmaps\\new.bmp";
        EXPECT_EQ(error_of([&] { run.logo_store.Confirm(); }), expected);
        EXPECT_TRUE(run.view.choosing);
        EXPECT_TRUE(run.logo_store.State().ChangeStartUp);
        // The previews show what the drive holds all the same.
        EXPECT_EQ(run.view.previews[0].Image(), held(original(Slot::StartUp)));
        run.logo_store.Cancel();
        EXPECT_EQ(error_of([&] { run.logo_store.RestoreBackups(); }), expected);
        for (Slot slot : AllSlots)
            EXPECT_EQ(system_logo(slot), original(slot));
        if (fs::is_regular_file(host("home/original")))
            fs::remove(host("home/original"));
    }
}

// A backup already there, whole or not, made before or by this run, lets
// the logos be written; a logo whose bytes it does not hold is kept first.
TEST_F(LogoStoreTest, ABackupMadeBeforeLetsTheLogosBeWritten)
{
    write_text(host("home/logo.dat"), "C:\\home\r\n");
    fs::create_directory(host("home/original"));
    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::Off);
    view.chosen_file = "c:\\bitmaps\\new.bmp";
    EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), kept_report("c:\\windows\\logos.sys", "logos.sys"));
    EXPECT_EQ(system_logo(Slot::Off), chosen_bitmap());
    EXPECT_EQ(read(kept_folder() / "logos.sys"), original(Slot::Off));
}

// Each slot is restored whatever becomes of the others; a copy that fails
// for any reason but a missing backup is reported, and the previews show
// what the files hold.
TEST_F(LogoStoreTest, RestoreReportsAFailedCopyAndRestoresTheOthers)
{
    logo_store.StartUpRefresh();
    for (Slot slot : AllSlots)
        logo_store.MarkLogo(slot);
    view.chosen_file = "c:\\bitmaps\\new.bmp";
    logo_store.Confirm();
    fs::permissions(host("logo.sys"), fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(error_of([&] { logo_store.RestoreBackups(); }), "File access denied");

    EXPECT_EQ(system_logo(Slot::StartUp), chosen_bitmap());
    EXPECT_EQ(preview(Slot::StartUp), held(chosen_bitmap()));
    for (Slot slot : { Slot::Shutting, Slot::Off }) {
        EXPECT_EQ(system_logo(slot), original(slot));
        EXPECT_EQ(preview(slot), held(original(slot)));
    }
    char directory[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, directory);
    EXPECT_STREQ(directory, "C:\\home");
}

// A drive whose folder became read-only (its file system remounted so):
// the restore is refused with error 19, and beneath it the report says
// where and what to do.
TEST_F(LogoStoreTest, ARestoreOnAReadOnlyDriveSaysWhy)
{
    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::StartUp);
    view.chosen_file = "c:\\bitmaps\\new.bmp";
    logo_store.Confirm();
    win32::ScopedSysCalls calls;
    calls->open = [real = calls->open](char const* path, int flags, mode_t mode) {
        if ((flags & O_CREAT) != 0) {
            errno = EROFS;
            return -1;
        }
        return real(path, flags, mode);
    };
    EXPECT_EQ(error_of([&] { logo_store.RestoreBackups(); }), rtl::EInOutError::MessageFor(ERROR_WRITE_PROTECT));
    std::string const detail = detail_of([&] { logo_store.RestoreBackups(); });
    EXPECT_NE(detail.find("is on a file system mounted read-only"), std::string::npos) << detail;
    EXPECT_NE(detail.find("then try again"), std::string::npos) << detail;
    EXPECT_EQ(system_logo(Slot::StartUp), chosen_bitmap());
}

// A start-up logo that did not exist when the backup was made is taken away
// by the restore, so that the system's own start-up screen comes back. A
// backup folder made by an earlier version, which keeps no record of absent
// logos, has one written when it is taken over: a logo missing from it and
// from the drive was absent; one missing from it that the drive has is
// reported by the restore.
TEST_F(LogoStoreTest, RestoreTakesAwayALogoThatWasAbsentFromTheBackup)
{
    struct Case {
        char const* name;
        bool earlier_version;
        bool start_up_logo_there;
        std::string confirm_says;
        char const* restore_says;
        bool start_up_logo_after;
    };
    Case const cases[] = {
        { "made by this version", false, false, "<none>", "<none>", false },
        { "made by an earlier version", true, false, "<none>", "<none>", false },
        // The start-up logo that the backup lacks is kept before the
        // confirm writes over it.
        { "made by an earlier version, which lost a copy", true, true, kept_report("c:\\logo.sys", "logo.sys"),
            "The back-up in C:\\home\\original is not whole, so nothing of it is restored: logo.sys is missing", true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host("home/original"));
        fs::remove(host("logo.sys"));
        if (c.start_up_logo_there)
            write(host("logo.sys"), original(Slot::StartUp));
        for (Slot slot : { Slot::Shutting, Slot::Off })
            write(host(system_file(slot)), original(slot));
        if (c.earlier_version) {
            fs::create_directory(host("home/original"));
            for (Slot slot : { Slot::Shutting, Slot::Off })
                write(host("home/original") / fs::path(system_file(slot)).filename(), original(slot));
        }
        FreshRun run;
        run.logo_store.StartUpRefresh();
        run.logo_store.MarkLogo(Slot::StartUp);
        run.logo_store.MarkLogo(Slot::Off);
        run.view.chosen_file = "c:\\bitmaps\\new.bmp";
        EXPECT_EQ(error_of([&] { run.logo_store.Confirm(); }), c.confirm_says);
        ASSERT_EQ(system_logo(Slot::StartUp), chosen_bitmap());

        EXPECT_EQ(error_of([&] { run.logo_store.RestoreBackups(); }), c.restore_says);

        EXPECT_EQ(fs::exists(host("logo.sys")), c.start_up_logo_after);
        EXPECT_EQ(run.view.previews[0].Empty(), !c.start_up_logo_after);
        Bytes const off = c.start_up_logo_after ? chosen_bitmap() : original(Slot::Off);
        EXPECT_EQ(system_logo(Slot::Off), off);
        EXPECT_EQ(run.view.previews[2].Image(), held(off));
    }
}

// The chosen file is written byte for byte, its pixel-data offset included,
// and read once for all the marked slots.
TEST_F(LogoStoreTest, ConfirmWritesTheChosenFileAsItIsAndReadsItOnce)
{
    Bytes const gap = vcl::testing::with_gap_before_pixels(chosen_bitmap(), 6);
    Bytes const short_table = vcl::testing::with_colour_table_cut_to(
        vcl::testing::build_indexed_bitmap({ .width = 4, .height = 3, .core_header = true },
            vcl::testing::standard_palette(), [](int x, int y) { return std::uint8_t(x * 3 + y); }),
        12);
    for (Bytes const& file : { gap, short_table }) {
        write(host("bitmaps/moved.bmp"), file);
        logo_store.StartUpRefresh();
        for (Slot slot : AllSlots)
            logo_store.MarkLogo(slot);
        view.chosen_file = "c:\\bitmaps\\moved.bmp";
        int opens = 0;
        {
            win32::ScopedSysCalls calls;
            calls->open = [&opens, real = calls->open](char const* path, int flags, mode_t mode) {
                if (std::string(path).ends_with("/moved.bmp"))
                    ++opens;
                return real(path, flags, mode);
            };
            EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), "<none>");
        }
        EXPECT_EQ(opens, 1);
        for (Slot slot : AllSlots) {
            EXPECT_EQ(system_logo(slot), file);
            EXPECT_EQ(preview(slot), held(file));
        }
        ASSERT_NE(view.previews[0].Pixels(), nullptr);
    }
}

// A chosen file larger than any bitmap that can be drawn is refused before
// it is read, and nothing changes.
TEST_F(LogoStoreTest, ConfirmRefusesAHugeFileBeforeReadingIt)
{
    write(host("bitmaps/huge.bmp"), chosen_bitmap());
    fs::resize_file(host("bitmaps/huge.bmp"), std::uintmax_t { 5 } << 30); // sparse
    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::StartUp);
    logo_store.MarkLogo(Slot::Shutting);
    view.chosen_file = "c:\\bitmaps\\huge.bmp";

    EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), "Bitmap image is not valid");

    for (Slot slot : AllSlots) {
        EXPECT_EQ(system_logo(slot), original(slot));
        EXPECT_EQ(preview(slot), held(original(slot)));
    }
}

// A FIFO where a bitmap or a logo should be ends the step at once with a
// report, instead of waiting in the open for ever.
TEST_F(LogoStoreTest, AFifoNeverHangsTheStartUpOrTheConfirm)
{
    ASSERT_EQ(::mkfifo(host("bitmaps/pipe.bmp").c_str(), 0600), 0);
    ::alarm(20);
    logo_store.StartUpRefresh();
    logo_store.MarkLogo(Slot::Off);
    view.chosen_file = "c:\\bitmaps\\pipe.bmp";
    EXPECT_EQ(error_of([&] { logo_store.Confirm(); }), "Cannot open file c:\\bitmaps\\pipe.bmp");
    EXPECT_EQ(system_logo(Slot::Off), original(Slot::Off));

    fs::remove_all(host("home/original"));
    fs::remove(host("logo.sys"));
    ASSERT_EQ(::mkfifo(host("logo.sys").c_str(), 0600), 0);
    FreshRun next;
    // The previews are still tried: the FIFO's is refused at once too.
    EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), "File access denied. Cannot open file c:\\logo.sys");
    ::alarm(0);
    EXPECT_FALSE(fs::exists(host("home/original")));
}

// A killed run leaves temporary files of the program's pattern beside the
// logos, in the staging folder, the home folder and the backup, and a
// scratch backup folder in the home folder; the next start removes them
// all, and nothing else.
TEST_F(LogoStoreTest, StartUpRemovesTheLeftOversOfAKilledRun)
{
    write_text(host("home/logo.dat"), "C:\\home\r\n");
    fs::create_directories(host("home/original"));
    fs::create_directories(host("temp"));
    char const* const left_overs[] = { "~qv0a1b2.tmp", "windows/~QV12345.TMP", "temp/~qvfffff.tmp",
        "home/~qv00000.tmp", "home/original/~qvabcde.tmp", "home/original WIN98 1A2B-3C4D/~qv13579.tmp",
        "home/~qv77777.tmp/logo.sys",
        "home/~qv77777.tmp/~qv11111.tmp" };
    char const* const others[] = { "~qv1234.tmp", "~qv123456.tmp", "~qvabcdg.tmp", "x~qv12345.tmp",
        "windows/~qv12345.bmp", "bitmaps/~qv12345.tmp", "home/original/logo.sys", "temp/notes.txt",
        "home/originals/~qv24680.tmp" };
    for (char const* name : left_overs) {
        fs::create_directories(host(name).parent_path());
        write_text(host(name), "left over");
    }
    fs::permissions(host("home/~qv77777.tmp/logo.sys"), fs::perms::owner_read);
    for (char const* name : others) {
        fs::create_directories(host(name).parent_path());
        write_text(host(name), "kept");
    }

    logo_store.StartUpRefresh();

    for (char const* name : left_overs)
        EXPECT_FALSE(fs::exists(host(name))) << name;
    EXPECT_FALSE(fs::exists(host("home/~qv77777.tmp")));
    for (char const* name : others)
        EXPECT_EQ(read_text(host(name)), "kept") << name;
}

// The sweep for left-overs runs only after a run that did not end by Exit
// with nothing failed: a run that did leaves the marker "logoexit.dat" in
// its home folder, wherever the chooser took the current directory, and the
// next start takes it away. A left-over put there after such a run shows
// whether the next start looked.
TEST_F(LogoStoreTest, StartUpSweepsOnlyAfterARunThatDidNotEndCleanly)
{
    struct Case {
        char const* name;
        std::function<void(store::LogoStore&, FakeView&)> run;
        bool swept;
    };
    auto const exit = [](store::LogoStore& run_store) {
        // The chooser moves the current directory as the user browses.
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\bitmaps"));
        run_store.CloseDown();
    };
    Case const cases[] = {
        { "ended by Exit",
            [&](store::LogoStore& run_store, FakeView& run_view) {
                run_store.StartUpRefresh();
                run_store.MarkLogo(Slot::Off);
                run_view.chosen_file = "c:\\bitmaps\\new.bmp";
                run_store.Confirm();
                exit(run_store);
            },
            false },
        { "killed", [](store::LogoStore& run_store, FakeView&) { run_store.StartUpRefresh(); }, true },
        { "a confirm failed, then Exit",
            [&](store::LogoStore& run_store, FakeView& run_view) {
                run_store.StartUpRefresh();
                run_store.MarkLogo(Slot::Off);
                run_view.chosen_file = "c:\\bitmaps\\missing.bmp";
                EXPECT_NE(error_of([&] { run_store.Confirm(); }), "<none>");
                exit(run_store);
            },
            true },
        { "the start-up failed, then Exit",
            [&](store::LogoStore& run_store, FakeView&) {
                fs::remove(host("home/logo.dat"));
                EXPECT_EQ(error_of([&] { run_store.StartUpRefresh(); }), "File not found");
                write(host("home/logo.dat"), {});
                exit(run_store);
            },
            true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(host("home/logoexit.dat"));
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\home"));
        {
            FreshRun first;
            c.run(first.logo_store, first.view);
        }
        EXPECT_EQ(fs::exists(host("home/logoexit.dat")), !c.swept);
        EXPECT_FALSE(fs::exists(host("bitmaps/logoexit.dat")));
        write_text(host("home/~qv0c0c0.tmp"), "left over");
        write_text(host("windows/~qv0d0d0.tmp"), "left over");

        ASSERT_TRUE(SetCurrentDirectoryA("C:\\home"));
        FreshRun next;
        EXPECT_EQ(error_of([&] { next.logo_store.StartUpRefresh(); }), "<none>");
        EXPECT_EQ(fs::exists(host("home/~qv0c0c0.tmp")), !c.swept);
        EXPECT_EQ(fs::exists(host("windows/~qv0d0d0.tmp")), !c.swept);
        EXPECT_FALSE(fs::exists(host("home/logoexit.dat"))) << "a kill now must find no marker";
        fs::remove(host("home/~qv0c0c0.tmp"));
        fs::remove(host("windows/~qv0d0d0.tmp"));
    }
}

}
