// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the Windows 95/98/ME machines the user already has,
// found where each emulator keeps them.
//
// Looked in, in this order (each emulator's default places):
//   libvirt      $XDG_CONFIG_HOME/libvirt/qemu/*.xml (the user's session),
//                /etc/libvirt/qemu/*.xml (the system's, where readable)
//   VirtualBox   $XDG_CONFIG_HOME/VirtualBox/VirtualBox.xml, the older
//                ~/.VirtualBox/VirtualBox.xml, the machines they register
//                and ~/VirtualBox VMs/*/*.vbox
//   86Box        86box.cfg in $XDG_DATA_HOME/86Box/Virtual Machines/*/ and
//                in the usual folders and their subfolders
//   PCem         ~/.pcem/configs/*.cfg
//   DOSBox-X     $XDG_CONFIG_HOME/dosbox-x/*.conf, and dosbox-x*.conf in
//                the usual folders and their subfolders
//   Bochs        ~/.bochsrc, and bochsrc, .bochsrc, bochsrc.txt, *.bxrc in
//                the usual folders and their subfolders
//   GNOME Boxes  $XDG_DATA_HOME/gnome-boxes/images/* (and its Flatpak's)
//   folders      disk image files (.img, .ima, .raw, .hdd, .vhd, .vhdx,
//                .vdi, .vmdk, .qcow2, .qcow, .qed) in the usual folders
//                and their subfolders: ~/VMs, ~/vms, ~/VirtualBox VMs,
//                $XDG_DATA_HOME/libvirt/images, /var/lib/libvirt/images,
//                $XDG_DATA_HOME/86Box/Virtual Machines
// A disk named twice (by a machine and in a folder) is listed once, with
// the first that named it. Every disk is looked at through the file layer
// (WindowsDisk.h); only those whose c: holds a Windows 95/98/ME system are
// machines. Nothing is written anywhere while looking.
#pragma once

#include "launcher/EmulatorConfigs.h"
#include "launcher/WindowsDisk.h"

#include <functional>
#include <string>
#include <vector>

namespace launcher {

// Where the places above are: the user's folders, and the root the
// system's folders are under ("" for the host's own /).
struct Places {
    std::string home;
    std::string config_home;
    std::string data_home;
    std::string system_root;
};

// The places of this user, from HOME, XDG_CONFIG_HOME and XDG_DATA_HOME.
Places user_places();

struct Machine {
    DiskRef disk;
    DiskLook look;
};

// The machines found. What could not be read (a configuration file, a
// folder, a disk) is passed over, with one line for it given to `note`.
// `found` is called with each machine as soon as it is found, while its
// disk is drive c: (WindowsDisk.h: start_up_screen).
std::vector<Machine> find_machines(Places const& places, std::function<void(std::string const&)> const& note,
    std::function<void(Machine const&)> const& found = {});

}
