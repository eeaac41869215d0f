// SPDX-License-Identifier: GPL-3.0-or-later
// The disks each emulator's files name, read from files written as each
// tool writes them.
#include "launcher/EmulatorConfigs.h"

#include <gtest/gtest.h>

#include <functional>

namespace launcher {
namespace {

using Reader = std::function<std::vector<DiskRef>(std::string const&, std::string const&)>;

// One row of the table test: a reader is called with `file` and `text`, and must return exactly
// `disks`. The text is passed in memory, so none of the paths named has to exist.
struct Case {
    char const* what;
    Reader reader;
    // More than a label: some readers take the machine's name from it, and relative disk paths are
    // resolved against its folder.
    std::string file;
    std::string text;
    std::vector<std::pair<std::string, std::string>> disks; // machine, path
};

// Fits the registry reader, which takes a third argument, to the two-argument Reader, so that it
// can share the table and the loop below. What it leaves in `machines` is dropped and not checked.
std::vector<DiskRef> registry(std::string const& file, std::string const& text)
{
    std::vector<std::string> machines;
    return virtualbox_registry_disks(file, text, machines);
}

// Runs every reader over a sample of its own format. The samples mix disks that must be found with
// entries that must be left out, such as CD-ROMs, floppies, snapshots, empty values and commented
// lines, so a reader that takes too much fails as surely as one that misses a disk.
TEST(EmulatorConfigs, EachReaderFindsTheDisksAndTheirMachine)
{
    Case const cases[] = {
        { "a libvirt domain: its title, its disks, not its CD-ROM", libvirt_domain_disks, "/h/.config/libvirt/qemu/win98.xml",
            R"(<domain type='kvm'><name>win98</name><title>Windows 98 SE</title><devices>
                 <disk type='file' device='disk'><driver name='qemu' type='qcow2'/><source file='/h/vms/win98.qcow2'/></disk>
                 <disk type='file' device='cdrom'><source file='/h/iso/win98.iso'/></disk>
                 <disk type='block' device='disk'><source dev='/dev/sdb'/></disk>
               </devices></domain>)",
            { { "Windows 98 SE", "/h/vms/win98.qcow2" }, { "Windows 98 SE", "/dev/sdb" } } },
        { "a libvirt domain without a title", libvirt_domain_disks, "/etc/libvirt/qemu/w95.xml",
            "<domain><name>w95</name><devices><disk device='disk'><source file='/var/lib/libvirt/images/w95.img'/></disk></devices></domain>",
            { { "w95", "/var/lib/libvirt/images/w95.img" } } },
        { "a VirtualBox machine: its name, a disk beside it, not a snapshot's", virtualbox_machine_disks,
            "/h/VirtualBox VMs/Win98/Win98.vbox",
            R"(<?xml version="1.0"?><VirtualBox xmlns="http://www.virtualbox.org/" version="1.16-linux">
                 <Machine uuid="{1}" name="Win98" OSType="Windows98"><MediaRegistry><HardDisks>
                   <HardDisk uuid="{2}" location="Win98.vdi" format="VDI" type="Normal">
                     <HardDisk uuid="{3}" location="Snapshots/{3}.vdi" format="VDI"/>
                   </HardDisk>
                   <HardDisk uuid="{4}" location="/h/disks/data.vmdk" format="VMDK"/>
                 </HardDisks></MediaRegistry></Machine></VirtualBox>)",
            { { "Win98", "/h/VirtualBox VMs/Win98/Win98.vdi" }, { "Win98", "/h/disks/data.vmdk" } } },
        { "VirtualBox's global registry: a disk of no machine is named by its file", registry,
            "/h/.config/VirtualBox/VirtualBox.xml",
            R"(<VirtualBox xmlns="http://www.virtualbox.org/"><Global><MachineRegistry>
                 <MachineEntry uuid="{1}" src="/h/VirtualBox VMs/Win98/Win98.vbox"/></MachineRegistry>
                 <MediaRegistry><HardDisks><HardDisk uuid="{5}" location="/h/old/win95.vdi" format="VDI"/></HardDisks></MediaRegistry>
               </Global></VirtualBox>)",
            { { "win95", "/h/old/win95.vdi" } } },
        { "an 86Box machine: the folder's name, its [Hard disks] only", box86_machine_disks,
            "/h/.local/share/86Box/Virtual Machines/Pentium 98/86box.cfg",
            "[Machine]\nmachine = p55t2p4\n[Hard disks]\nhdd_01_parameters = 63, 16, 1015, 0, ide\nhdd_01_fn = win98.img\n"
            "hdd_01_ide_channel = 0:0\nhdd_02_fn = /h/disks/d.img\n[Floppy and CD-ROM drives]\nfdd_01_fn = boot.img\n",
            { { "Pentium 98", "/h/.local/share/86Box/Virtual Machines/Pentium 98/win98.img" }, { "Pentium 98", "/h/disks/d.img" } } },
        { "a PCem machine: the file's name, hdc_fn and hdd_fn", pcem_machine_disks, "/h/.pcem/configs/Win95 box.cfg",
            "gameblaster = 0\nmodel = p55tp4xe\nhdc_sectors = 63\nhdc_heads = 16\nhdc_fn = /h/pcem/win95.img\nhdd_fn = \ncdrom_path = \n",
            { { "Win95 box", "/h/pcem/win95.img" } } },
        { "a DOSBox-X configuration: imgmount and mount of hard disks, not of A: or a CD", dosbox_x_disks,
            "/h/.config/dosbox-x/dosbox-x-2024.03.01.conf",
            "[sdl]\nfullscreen=false\n[autoexec]\n# imgmount c ignored.img\nIMGMOUNT C \"/h/dos x/win98.img\" -t hdd -fs fat\n"
            "imgmount 2 hdd2.img -size 512,63,16,1023\nimgmount a boot.img -t floppy\nimgmount d cd.iso -t iso\n"
            "mount e ~/dosbox/drive_e\nboot c:\n",
            { { "dosbox-x-2024.03.01", "/h/dos x/win98.img" }, { "dosbox-x-2024.03.01", "/h/.config/dosbox-x/hdd2.img" },
                { "dosbox-x-2024.03.01", "/h/dosbox/drive_e" } } },
        { "a bochsrc: disks of the ATA channels, not CD-ROMs or floppies", bochs_disks, "/h/vms/bochs95/bochsrc",
            "megs: 32\nfloppya: 1_44=a.img, status=inserted\nata0: enabled=1, ioaddr1=0x1f0\n"
            "ata0-master: type=disk, mode=flat, translation=auto, path=\"c.img\", cylinders=20805, heads=16, spt=63, model=\"Generic, 1234\"\n"
            "#ata0-slave: type=disk, path=\"old.img\"\nata1-master: type=cdrom, path=\"d.iso\", status=inserted\n"
            "ata1-slave: path=/h/disks/e.img, type=disk\n",
            { { "bochs95", "/h/vms/bochs95/c.img" }, { "bochs95", "/h/disks/e.img" } } },
    };
    // Must come before the readers run: the DOSBox-X case mounts ~/dosbox/drive_e and expects
    // /h/dosbox/drive_e. The last argument replaces a HOME already set, so the result does not
    // depend on who runs the test.
    setenv("HOME", "/h", 1);
    for (Case const& c : cases) {
        // Names the case in a failure's message, since all cases share the one EXPECT_EQ.
        SCOPED_TRACE(c.what);
        std::vector<DiskRef> const disks = c.reader(c.file, c.text);
        std::vector<std::pair<std::string, std::string>> found;
        // Only the machine and the path are kept, as plain pairs that can be compared with the
        // table and printed when they differ.
        for (DiskRef const& disk : disks)
            found.emplace_back(disk.machine, disk.path);
        // Order and number count too: the first case must give win98.qcow2 and then /dev/sdb, and
        // its CD-ROM as a third entry would fail. The check is not fatal, so the later cases still
        // run.
        EXPECT_EQ(found, c.disks);
    }
}

// Covers two refusals that both raise ConfigError: text that is not complete XML, and complete XML
// of the wrong kind.
TEST(EmulatorConfigs, XmlThatDoesNotParseIsRefusedWithItsReason)
{
    std::vector<std::string> machines;
    // Each entry is wrapped in Reader to give the list a single element type.
    for (Reader const& reader : { Reader(libvirt_domain_disks), Reader(virtualbox_machine_disks), Reader(registry) }) {
        try {
            // The elements are never closed, so each reader has to fail in parsing, whichever
            // format it expects.
            reader("/h/broken.xml", "<domain><name>w98</name><devices>");
            // Reached only when the reader returns without an error; the loop then goes on to the
            // next reader.
            ADD_FAILURE() << "no error for a file cut short";
        } catch (ConfigError const& error) {
            // The message has to contain the word "line", as a parse error that tells where the
            // text broke off would.
            EXPECT_NE(std::string(error.what()).find("line"), std::string::npos) << error.what();
        }
    }
    // This text parses, so the refusal must come from what it holds: a network where a domain is
    // expected. Only the error's type is checked here, not its words.
    EXPECT_THROW(libvirt_domain_disks("/h/other.xml", "<network><name>default</name></network>"), ConfigError);
}

}
}
