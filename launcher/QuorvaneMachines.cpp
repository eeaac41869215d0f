// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the launcher's helper, run by quorvane-launch:
//
//   quorvane-machines --list         the machines found, one a line
//   quorvane-machines --check PATH   whether PATH can be drive c:
//   quorvane-machines --choose       the picker; prints the disk chosen
//
// The lines of --list are tab-separated: the emulator, the machine's name,
// the volume label ("-" without one), the logos the disk has (logo.sys,
// logow.sys, logos.sys, or "-"), its path, and "in use: WHO" when another
// program holds the disk. Exit status: 0 done (a machine chosen), 1 a
// refusal or an error (Cancel in the picker), 2 a wrong command line, 3 no
// machine found to choose from, 4 a picker already showing, brought to
// the front.
#include "launcher/MachineFinder.h"
#include "launcher/MachinePicker.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/SingleInstance.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/volumes/VolumeRegistry.h"
#include "ui/ApplicationIcon.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

char const Program[] = "quorvane-launch";

void note(std::string const& line)
{
    std::fprintf(stderr, "%s: %s\n", Program, line.c_str());
}

std::string logos_of(launcher::DiskLook const& look)
{
    std::string logos;
    auto add = [&](bool has, char const* name) {
        if (has)
            logos += (logos.empty() ? "" : ",") + std::string(name);
    };
    add(look.logo_sys, "logo.sys");
    add(look.logow_sys, "logow.sys");
    add(look.logos_sys, "logos.sys");
    return logos.empty() ? "-" : logos;
}

int list()
{
    auto const machines = launcher::find_machines(launcher::user_places(), note);
    for (launcher::Machine const& machine : machines) {
        std::string line = std::string(launcher::emulator_name(machine.disk.emulator)) + "\t" + machine.disk.machine
            + "\t" + (machine.look.label.empty() ? "-" : machine.look.label) + "\t" + logos_of(machine.look) + "\t"
            + machine.disk.path;
        if (machine.look.in_use)
            line += "\tin use: " + *machine.look.in_use;
        std::puts(line.c_str());
    }
    if (machines.empty())
        note("no Windows 95, 98 or ME machine found");
    return 0;
}

int check(std::string const& path)
{
    if (auto const why = launcher::why_not_a_drive(path)) {
        note("cannot link c: to " + path + ": " + *why);
        return 1;
    }
    return 0;
}

int choose()
{
    if (!vcl::OpenDisplay()) {
        note("no X display to show the machines on");
        return 1;
    }
    // One picker for one drive map: a second brings the first to the front.
    vcl::TSingleInstance instance("quorvane-launch", win32::default_drive_map_folder());
    if (!instance.First()) {
        if (instance.RaiseFirst())
            return 4;
        note("a picker of machines is already showing");
        return 1;
    }

    std::vector<launcher::MachineRow> rows;
    std::vector<std::string> disks;
    launcher::find_machines(launcher::user_places(), note, [&](launcher::Machine const& machine) {
        launcher::MachineRow row = launcher::row_of(machine, note);
        rows.push_back(std::move(row));
        disks.push_back(machine.disk.path);
    });
    if (rows.empty())
        return 3;

    vcl::InstallApplicationFonts();
    vcl::TApplication application;
    application.Title = "Quorvane";
    application.SetIcon(ui::ApplicationIcon());
    launcher::TFormMachines* form = nullptr;
    application.CreateForm(form);
    form->SetMachines(std::move(rows), std::move(disks));
    application.Run();
    if (!form->Chosen())
        return 1;
    std::puts(form->Chosen()->c_str());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: quorvane-machines --list | --check PATH | --choose\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    // The disks looked at may be disk images shown by a daemon: none of it,
    // and no file of the run in the folder of the views, is left behind.
    struct EndImages {
        EndImages() = default;
        EndImages(EndImages const&) = delete;
        EndImages& operator=(EndImages const&) = delete;
        ~EndImages() { win32::end_images(); }
    } const end_images;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0)
        return list();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0)
        return check(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--choose") == 0)
        return choose();
    return usage();
}
