// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the program's entry.
//
// Answers --help and --version, opens the display, steps aside for a copy
// already running from the same folder, then uses the user's drive map,
// creates the three windows in order (the first, the main window, is the
// one whose closing ends the run) and runs the message loop. With no
// arguments it reads no settings: nothing but the drive map, and the
// variables that set the windows' scale (vcl/controls/Scale.h).
#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/SingleInstance.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/volumes/VolumeRegistry.h"
#include "store/LogoStore.h"
#include "ui/ApplicationIcon.h"
#include "ui/Unit1.h"
#include "ui/UnitAbout.h"
#include "ui/UnitHelp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

char const Usage[] = "Usage: quorvane [--help | --version]\n"
                     "\n"
                     "Shows the start-up, shutting-down and switch-off logos of a Windows drive\n"
                     "(c:\\logo.sys, c:\\windows\\logow.sys, c:\\windows\\logos.sys) and replaces\n"
                     "them with bitmaps you choose. Quorvane runs from its home folder, the\n"
                     "current directory, which must hold its home record logo.dat; the first run\n"
                     "there keeps a back-up of the logos in its folder original. Drive letters\n"
                     "come from the links in $XDG_CONFIG_HOME/quorvane/dosdevices\n"
                     "(~/.config/quorvane/dosdevices). The launcher quorvane-launch sets all of\n"
                     "this up in ~/.local/share/quorvane. On a screen of high density the\n"
                     "windows are shown 2 or 3 times larger; QUORVANE_SCALE=N sets how many.\n"
                     "\n"
                     "  --help     print this help and exit\n"
                     "  --version  print the version and exit\n";

// The exit status when the command line has been answered, or nothing when
// the program is to run.
std::optional<int> answer_command_line(int argc, char** argv)
{
    if (argc <= 1)
        return std::nullopt;
    bool const help = std::strcmp(argv[1], "--help") == 0;
    bool const version = std::strcmp(argv[1], "--version") == 0;
    // The argument named is the first one not understood: after --help or
    // --version, the one that follows.
    char const* const unknown = !help && !version ? argv[1] : argc > 2 ? argv[2] : nullptr;
    if (unknown) {
        std::fprintf(stderr, "quorvane: unknown argument '%s'\n%s", unknown, "Try 'quorvane --help'.\n");
        return 2;
    }
    if (help)
        std::fputs(Usage, stdout);
    else
        std::puts("quorvane " QUORVANE_VERSION);
    return 0;
}

}

int main(int argc, char** argv)
{
    if (auto const status = answer_command_line(argc, argv))
        return *status;
    // Nothing of the run is left behind, however main returns (the display
    // not opened, another run already showing): no daemon on a disk image,
    // no file in the folder of the views. The start-up's hint below may
    // already have shown a disk image.
    struct EndImages {
        EndImages() = default;
        EndImages(EndImages const&) = delete;
        EndImages& operator=(EndImages const&) = delete;
        ~EndImages() { win32::end_images(); }
    } const end_images;
    // A drive map that exists is read before the display is opened, and
    // the logos asked for, so that a drive that is a disk image reads them
    // while the display opens and the windows are made. Nothing is written
    // anywhere (the drive map is made when missing) before the windows can
    // be shown.
    std::optional<std::string> const drive_map = win32::existing_drive_map_folder();
    if (drive_map) {
        win32::use_drive_map_folder(*drive_map);
        win32::reset_current_directories();
        store::LogoStore::ExpectStartUp();
    }
    if (!vcl::OpenDisplay()) {
        // Why the connection failed, when the system said.
        int const why = errno;
        std::string const display = vcl::DisplayName();
        if (display.empty())
            std::fputs("quorvane: no X display to show its windows on (DISPLAY is not set)\n", stderr);
        else
            std::fprintf(stderr, "quorvane: cannot open the X display \"%s\"%s%s\n", display.c_str(),
                why != 0 ? ": " : "", why != 0 ? std::strerror(why) : "");
        return 1;
    }
    vcl::TSingleInstance instance("quorvane", ".");
    if (!instance.First()) {
        if (instance.RaiseFirst())
            return 0;
        std::fputs("quorvane: Quorvane is already running from this folder\n", stderr);
        return 1;
    }

    if (!drive_map) {
        win32::use_drive_map_folder(win32::default_drive_map_folder());
        win32::reset_current_directories();
        store::LogoStore::ExpectStartUp();
    }
    vcl::InstallApplicationFonts();

    vcl::TApplication application;
    application.SetIcon(ui::ApplicationIcon());
    application.CreateForm(ui::FormMain);
    application.CreateForm(ui::FormAbout);
    application.CreateForm(ui::FormHelp);
    application.Run();
    return 0;
}
