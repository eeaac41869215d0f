// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the disks that each emulator's own files name.
//
// Each reader takes the text of one file of its emulator and the file's
// path, and gives the disks it names with the machine each belongs to, a
// relative disk path read against the file's folder, as the emulators read
// them. The files and their keys, as each tool documents them:
//
//   libvirt     a domain's XML (~/.config/libvirt/qemu/NAME.xml): <name>,
//               <title> when set, and each <disk device="disk"> of its
//               <devices> with <source file="..."/> (or dev="...")
//   VirtualBox  the global VirtualBox.xml: <MachineRegistry><MachineEntry
//               src="....vbox"/> and the disks of its <MediaRegistry>
//               <HardDisks><HardDisk location="..."/>; a machine's .vbox:
//               <Machine name="..."> and the disks of its own MediaRegistry
//   86Box       a machine's 86box.cfg: the keys hdd_NN_fn of its
//               [Hard disks] section; the machine is the file's folder
//   PCem        a machine's .cfg (~/.pcem/configs/NAME.cfg): the keys
//               hdc_fn, hdd_fn, ...; the machine is the file's name
//   DOSBox-X    a dosbox-x.conf: the imgmount and mount lines of its
//               [autoexec] section; the machine is the file's name
//   Bochs       a bochsrc: the ataN-master and ataN-slave lines with
//               type=disk and path=...; the machine is the file's folder
//
// A file that is not what its emulator writes (XML that does not parse)
// raises ConfigError with the reason.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace launcher {

enum class Emulator { Libvirt, VirtualBox, Box86, PCem, DosBoxX, Bochs, GnomeBoxes, Folder };

// As the emulator names itself ("86Box", "GNOME Boxes"); "folder" for an
// image found in one of the usual folders.
char const* emulator_name(Emulator emulator);

struct DiskRef {
    Emulator emulator = Emulator::Folder;
    std::string machine;
    // An absolute host path: an image file, or a folder that is the drive
    // (DOSBox-X's mount).
    std::string path;
};

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<DiskRef> libvirt_domain_disks(std::string const& file, std::string const& text);
// The disks of the global registry, and in `machine_files` the .vbox files
// of the machines it registers.
std::vector<DiskRef> virtualbox_registry_disks(
    std::string const& file, std::string const& text, std::vector<std::string>& machine_files);
std::vector<DiskRef> virtualbox_machine_disks(std::string const& file, std::string const& text);
std::vector<DiskRef> box86_machine_disks(std::string const& file, std::string const& text);
std::vector<DiskRef> pcem_machine_disks(std::string const& file, std::string const& text);
std::vector<DiskRef> dosbox_x_disks(std::string const& file, std::string const& text);
std::vector<DiskRef> bochs_disks(std::string const& file, std::string const& text);

// A path as the file at `file` names it: absolute, or read against the
// file's folder; "~/" is the home folder `home`.
std::string path_beside(std::string const& file, std::string const& named, std::string const& home = {});

}
