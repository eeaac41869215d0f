// SPDX-License-Identifier: GPL-3.0-or-later
// The machines found in a home made up by the test: one machine of each
// emulator, each a FAT disk made by the standard tools holding a made-up
// IO.SYS and a WINDOWS folder, beside disks and files that are no machine.
#include "launcher/MachineFinder.h"

#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace launcher {
namespace {

using win32::testing::DiskImage;
using win32::testing::ImageKind;

// The string takes its length from the range, so the zero bytes of a bitmap or an IO.SYS do not
// cut it short.
std::string as_text(std::vector<std::uint8_t> const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Has the 320 x 400 size of a start-up screen. The entries change every ten pixels: the pixel at
// (25, 30) gets 2 + 3 = 5, and the last one, at (319, 399), gets 31 + 39 = 70.
std::vector<std::uint8_t> screen_bitmap()
{
    return vcl::testing::build_bitmap(320, 400, [](int x, int y) { return static_cast<std::uint8_t>((x / 10 + y / 10) % 200); });
}

// A disk of Windows 98: IO.SYS with its start-up screen, WINDOWS with the
// shutting-down logo.
DiskImage windows_disk(std::string const& path)
{
    DiskImage disk(path, ImageKind::Floppy, "WIN98SE");
    // The screen is compressed before it goes into IO.SYS, where Windows keeps it in that form;
    // logow.sys below is a plain bitmap.
    disk.write_file("io.sys", as_text(logo::testing::made_up_io_sys(logo::testing::compress_screen(screen_bitmap()))));
    disk.write_file("windows/logow.sys", as_text(screen_bitmap()));
    return disk;
}

// Each test gets an empty home and one model disk from SetUp, lays out configurations with write()
// and disks with disk_at(), then calls found(), which runs the finder over `places` and leaves
// what was seen of each disk in `last_looks`.
class MachineFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // The process id keeps test programs that run at the same time apart. Tests of one process
        // share the path, so whatever an earlier run left is removed first.
        base = fs::temp_directory_path() / ("machines-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
        // All four places lie under `base`, so the configurations of whoever runs the test play no
        // part in the results.
        places = { base + "/home", base + "/home/.config", base + "/home/.local/share", base + "/system" };
        // The model lies beside the home, not in it, so it must never turn up among the machines
        // found.
        model = std::make_unique<DiskImage>(windows_disk(base + "/model.img"));
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of TearDown. The DiskImage
        // objects in `model` and `copies` are still alive here; they are destroyed with the
        // fixture, after their files have gone.
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    // A copy of the Windows disk at a path under the home.
    std::string disk_at(std::string const& relative)
    {
        // The full path is returned, so a test can put the call straight into the text of a
        // configuration. The disk then exists before write() is entered.
        std::string const path = places.home + "/" + relative;
        win32::TempDrives::make_folder(std::filesystem::path(path).parent_path());
        copies.push_back(std::make_unique<DiskImage>(*model, path));
        return path;
    }
    void write(std::string const& path, std::string const& text) { win32::TempDrives::write_file(path, text); }

    // Runs the finder once and gives its machines in an order that does not depend on the search.
    // Two machines with the same emulator and name would fall together into one entry, so tests
    // give each its own name. Without `notes`, the finder's lines are dropped.
    std::map<std::string, std::string> found(std::vector<std::string>* notes = nullptr)
    {
        std::map<std::string, std::string> machines; // "emulator: name" -> path
        for (Machine const& machine : find_machines(places, [&](std::string const& line) {
                 if (notes)
                     notes->push_back(line);
             })) {
            machines[std::string(emulator_name(machine.disk.emulator)) + ": " + machine.disk.machine] = machine.disk.path;
            // Keyed by path, not by name, so that a test can ask after a disk it made. Entries are
            // added or replaced, never cleared, within one test.
            last_looks[machine.disk.path] = machine.look;
        }
        return machines;
    }

    std::string base;
    Places places;
    std::unique_ptr<DiskImage> model;
    // In the order of the disk_at() calls, so back() is the disk made last.
    std::vector<std::unique_ptr<DiskImage>> copies;
    std::map<std::string, DiskLook> last_looks;
};

TEST_F(MachineFinderTest, AMachineOfEachEmulatorIsFoundWithItsName)
{
    std::string const& home = places.home;
    // Has both a name and a title; the title is the one expected in the list. The domain below has
    // no title and goes by its name.
    write(home + "/.config/libvirt/qemu/win98.xml",
        "<domain><name>win98</name><title>Windows 98 SE</title><devices><disk device='disk'><source file='"
            + disk_at("libvirt/win98.img") + "'/></disk></devices></domain>");
    write(places.system_root + "/etc/libvirt/qemu/office.xml",
        "<domain><name>office95</name><devices><disk device='disk'><source file='" + disk_at("system/office.img")
            + "'/></disk></devices></domain>");
    // The registry leads to a machine folder outside the usual places, so this machine is reached
    // only by following `src`.
    write(home + "/.config/VirtualBox/VirtualBox.xml",
        "<VirtualBox xmlns='http://www.virtualbox.org/'><Global><MachineRegistry><MachineEntry src='" + home
            + "/elsewhere/Games/Games.vbox'/></MachineRegistry></Global></VirtualBox>");
    disk_at("elsewhere/Games/Games.vdi.img");
    // The location is relative and is taken from the folder of the .vbox file.
    write(home + "/elsewhere/Games/Games.vbox",
        "<VirtualBox xmlns='http://www.virtualbox.org/'><Machine name='Games PC'><MediaRegistry><HardDisks>"
        "<HardDisk location='Games.vdi.img' format='VDI'/></HardDisks></MediaRegistry></Machine></VirtualBox>");
    disk_at(".local/share/86Box/Virtual Machines/Pentium/c.img");
    write(home + "/.local/share/86Box/Virtual Machines/Pentium/86box.cfg", "[Hard disks]\nhdd_01_fn = c.img\n");
    write(home + "/.pcem/configs/Tower.cfg", "model = p55t2p4\nhdc_fn = " + disk_at("pcem/tower.img") + "\n");
    // The folder's name holds a space, so the path is found whole only if the quotes are honoured.
    write(home + "/.config/dosbox-x/dosbox-x.conf",
        "[autoexec]\nimgmount c \"" + disk_at("dos x/hdd.img") + "\" -t hdd\nboot c:\n");
    disk_at("VMs/bochs98/c.img");
    write(home + "/VMs/bochs98/bochsrc", "ata0-master: type=disk, path=\"c.img\", mode=flat\n");
    // No configuration names this disk or the next one: they are found by the folder they lie in.
    // This one has no extension either.
    disk_at(".local/share/gnome-boxes/images/boxes-win95");
    disk_at("vms/loose.img");

    // Where no configuration gives a name, it comes from a path: the machine's folder for 86Box
    // and Bochs, the configuration file without its extension for PCem and DOSBox-X, the disk file
    // itself for the last two.
    std::map<std::string, std::string> const expected = {
        { "libvirt: Windows 98 SE", home + "/libvirt/win98.img" },
        { "libvirt: office95", home + "/system/office.img" },
        { "VirtualBox: Games PC", home + "/elsewhere/Games/Games.vdi.img" },
        { "86Box: Pentium", home + "/.local/share/86Box/Virtual Machines/Pentium/c.img" },
        { "PCem: Tower", home + "/pcem/tower.img" },
        { "DOSBox-X: dosbox-x", home + "/dos x/hdd.img" },
        { "Bochs: bochs98", home + "/VMs/bochs98/c.img" },
        { "GNOME Boxes: boxes-win95", home + "/.local/share/gnome-boxes/images/boxes-win95" },
        { "folder: loose", home + "/vms/loose.img" },
    };
    std::vector<std::string> notes;
    // The whole maps are compared, so a machine too many fails as surely as one missing.
    EXPECT_EQ(found(&notes), expected);
    EXPECT_EQ(notes, std::vector<std::string> {});
    // What each was seen to hold, through the file layer.
    DiskLook const& look = last_looks.at(home + "/vms/loose.img");
    EXPECT_EQ(look.label, "WIN98SE");
    EXPECT_EQ(look.system_file, "io.sys"); // as mcopy wrote it
    // windows_disk() writes logow.sys and neither of the other two, so these three checks tell the
    // logo files apart.
    EXPECT_FALSE(look.logo_sys);
    EXPECT_TRUE(look.logow_sys);
    EXPECT_FALSE(look.logos_sys);
    EXPECT_FALSE(look.in_use);
}

TEST_F(MachineFinderTest, DisksWithoutWindows9xAreNotMachines)
{
    std::string const& home = places.home;
    win32::TempDrives::make_folder(home + "/vms");
    // FAT, with IO.SYS and no WINDOWS folder (a DOS disk); with WINDOWS and
    // no IO.SYS (a later Windows); empty; and a file that is no disk.
    DiskImage dos(home + "/vms/dos.img", ImageKind::Floppy, "DOS");
    dos.write_file("io.sys", "DOS");
    DiskImage later(home + "/vms/later.img", ImageKind::Floppy, "LATER");
    later.write_file("windows/win.ini", "[windows]\r\n");
    DiskImage empty(home + "/vms/empty.img", ImageKind::Floppy, "EMPTY");
    // More than 600 bytes, so a first sector of 512 can be read and has to be judged by what it
    // holds, not by a short read.
    write(home + "/vms/notes.img", "not a disk at all, and longer than one sector of the disk.........................."
                                   + std::string(600, 'x'));
    // WINBOOT.SYS counts as IO.SYS.
    DiskImage renamed(home + "/vms/renamed.img", ImageKind::Floppy, "RENAMED");
    // Two bytes with no screen in them: a machine is known by its files being there, not by a
    // start-up screen.
    renamed.write_file("winboot.sys", "IO");
    renamed.make_folder("windows");

    std::vector<std::string> notes;
    // The three FAT disks that are no machine leave no line in the notes; only the file that is no
    // disk does, as the count below shows.
    EXPECT_EQ(found(&notes), (std::map<std::string, std::string> { { "folder: renamed", home + "/vms/renamed.img" } }));
    EXPECT_EQ(last_looks.at(home + "/vms/renamed.img").system_file, "winboot.sys");
    // The file that is no disk is passed over with its reason.
    ASSERT_EQ(notes.size(), 1u) << ::testing::PrintToString(notes);
    // rfind() from position 0 asks whether the line starts with this text. The reason after the
    // colon is left open.
    EXPECT_EQ(notes[0].rfind("passed over " + home + "/vms/notes.img of the folder machine notes: ", 0), 0u) << notes[0];
}

TEST_F(MachineFinderTest, AConfigurationThatCannotBeReadIsSkippedWithOneLine)
{
    std::string const& home = places.home;
    write(home + "/.config/libvirt/qemu/cut.xml", "<domain><name>cut</name><devices><disk");
    std::filesystem::create_directories(home + "/.config/libvirt/qemu/folder.xml");
    // Comes after the two bad entries by name and must still be read. Its disk lies in `vms`,
    // which is searched for loose disks too, yet it is listed once, under libvirt.
    write(home + "/.config/libvirt/qemu/good.xml", "<domain><name>good</name><devices><disk device='disk'><source file='"
            + disk_at("vms/good.img") + "'/></disk></devices></domain>");
    std::vector<std::string> notes;
    EXPECT_EQ(found(&notes), (std::map<std::string, std::string> { { "libvirt: good", home + "/vms/good.img" } }));
    // An ASSERT, because the lines below index both notes.
    ASSERT_EQ(notes.size(), 2u) << ::testing::PrintToString(notes);
    EXPECT_EQ(notes[0].rfind("skipped " + home + "/.config/libvirt/qemu/cut.xml: line 1: ", 0), 0u) << notes[0];
    EXPECT_EQ(notes[1], "skipped " + home + "/.config/libvirt/qemu/folder.xml: it is a folder, not a file");
}

TEST_F(MachineFinderTest, NothingIsWrittenWhileLooking)
{
    std::string const disk = disk_at("vms/win98.img");
    std::string const config = places.home + "/.pcem/configs/w.cfg";
    write(config, "hdc_fn = " + disk + "\n");
    // Taken before the search and compared after it: a rewrite with the same bytes would leave the
    // contents equal but move the time.
    auto const before = std::filesystem::last_write_time(disk);
    std::string const bytes = copies.back()->bytes();
    EXPECT_EQ(found().size(), 1u);
    EXPECT_EQ(copies.back()->bytes(), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(disk), before);
    EXPECT_EQ(win32::TempDrives::read_file(config), "hdc_fn = " + disk + "\n");
}

TEST_F(MachineFinderTest, ADiskInUseIsListedAsInUse)
{
    std::string const disk = disk_at("vms/running.img");
    // A virtual machine's hold on its disk: an flock held by another process.
    pid_t const holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child becomes flock, which holds the lock while sleep runs; _exit is reached only if
    // flock cannot be started, and keeps the child out of the rest of the test. Both processes
    // call setpgid, so the group exists before the parent signals it, whichever runs first.
    if (holder == 0) {
        // A group of its own, so that the end of the test ends flock's
        // sleep as well, which would otherwise outlive it.
        ::setpgid(0, 0);
        ::execlp("flock", "flock", disk.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(holder, holder);
    // flock needs a moment to start and take the lock, so the disk is looked at until it shows as
    // in use: at most 100 times 50 ms, about 5 seconds, well within the 30 the lock is held.
    std::optional<std::string> in_use;
    for (int tries = 0; tries < 100 && !in_use; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        in_use = look_at_disk(disk).in_use;
    }
    // The search runs while the lock is held. The checks wait until the holder has been ended and
    // reaped, since a failed ASSERT returns at once and would leave it running.
    auto const machines = found();
    ::kill(-holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
    ASSERT_EQ(machines.size(), 1u);
    ASSERT_TRUE(last_looks.at(disk).in_use.has_value());
    EXPECT_NE(last_looks.at(disk).in_use->find("holds a lock on it"), std::string::npos) << *last_looks.at(disk).in_use;
}

// A disk that cannot be looked at is neither missing nor one nobody uses:
// a link that leads round to itself is told as such.
TEST_F(MachineFinderTest, ADiskThatCannotBeLookedAtIsNotMissingNorFree)
{
    std::string const loop = base + "/loop.img";
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    // Copied into a string, as a later strerror call may overwrite the text it returned. The
    // messages are compared with the system's own wording for ELOOP.
    std::string const why_loop = std::strerror(ELOOP);
    auto const refused = why_not_a_drive(loop);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find(why_loop), std::string::npos) << *refused;
    auto const missing = why_not_a_drive(base + "/absent.img");
    ASSERT_TRUE(missing.has_value());
    // Both are refused, but the reasons must differ, or the user would be told that a disk which
    // is there is missing.
    EXPECT_NE(*refused, *missing);
    DiskLook const look = look_at_disk(loop);
    ASSERT_TRUE(look.in_use.has_value());
    EXPECT_NE(look.in_use->find("cannot be told: " + why_loop), std::string::npos) << *look.in_use;
    // A missing file has no user to report, so `in_use` stays empty, unlike for the link.
    EXPECT_FALSE(look_at_disk(base + "/absent.img").in_use.has_value());
}

}
}
