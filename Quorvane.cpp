// Quorvane - the program's entry.
//
// Uses the user's drive map, creates the three windows in order (the first,
// the main window, is the one whose closing ends the run) and runs the
// message loop. The program takes no arguments and reads no settings.
#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Fonts.h"
#include "platform/win32/DriveMap.h"
#include "ui/ApplicationIcon.h"
#include "ui/Unit1.h"
#include "ui/UnitAbout.h"
#include "ui/UnitHelp.h"

int main()
{
    win32::use_drive_map_folder(win32::default_drive_map_folder());
    win32::reset_current_directories();
    vcl::InstallApplicationFonts();

    vcl::TApplication application;
    application.SetIcon(ui::ApplicationIcon());
    application.CreateForm(ui::FormMain);
    application.CreateForm(ui::FormAbout);
    application.CreateForm(ui::FormHelp);
    application.Run();
    return 0;
}
