// SPDX-License-Identifier: GPL-3.0-or-later
// The About and Help windows: shown modally from the main window's menu,
// with their texts at their places and in their fonts.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/testing/WindowEvents.h"
#include "platform/vcl/controls/testing/WindowManagerStandIn.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"
#include "ui/Unit1.h"
#include "ui/UnitAbout.h"
#include "ui/UnitHelp.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <array>
#include <memory>
#include <string>

namespace {

using vcl::testing::InsideModal;
using vcl::testing::press_key;
using win32::TempDrives;

// Runs the About and Help windows as a user would, through a real application object and simulated
// key presses and clicks. The fixture builds a small drive map, starts the program in its home
// folder and shows the main window. A test then sets up an InsideModal handler, sends Alt+A or
// Alt+H to the main window, and the handler acts on the modal window that opens. The handler has
// to come before the key press and has to close the window, because the checks that follow expect
// it gone.
class AboutHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        vcl::testing::open_display();
        TempDrives::write_file(drives.host_path('c', "logo.sys"), "not a bitmap");
        TempDrives::write_file(drives.host_path('c', "home/logo.dat"), "");
        TempDrives::write_file(drives.host_path('c', "pictures/a.bmp"), "");
        // Writing home/logo.dat above also made this folder. It has to be current before the forms
        // exist, as the program takes the folder it starts in for its home.
        ASSERT_TRUE(SetCurrentDirectoryA("c:\\home")) << "error=" << GetLastError();
        application = std::make_unique<vcl::TApplication>();
        application->CreateForm(ui::FormMain);
        application->CreateForm(ui::FormAbout);
        application->CreateForm(ui::FormHelp);
        main = ui::FormMain;
        // The start-up refresh fails here (the logos are no bitmaps); that
        // report is not what these tests look at.
        InsideModal dismiss([](Fl_Window& modal) { press_key(modal, FL_Enter); });
        application->ShowMainForm();
    }
    // Ends the application and its forms while the drive map still exists.
    void TearDown() override { application.reset(); }

    TempDrives drives;
    std::unique_ptr<vcl::TApplication> application;
    ui::TFormMain* main = nullptr;
};

TEST_F(AboutHelp, AboutIsModalClosesByEnterOrOKAndLeavesTheChooserAsItWas)
{
    // Two marks and an open chooser panel give About something to disturb; the checks after it
    // closes look for both.
    vcl::testing::double_click(main->ImageShutting);
    vcl::testing::double_click(main->ImageOff);
    // Written after the start-up refresh, which fills this file with the home folder's path. If
    // showing or closing About ran the refresh again, "kept" would be overwritten.
    TempDrives::write_file(drives.host_path('c', "home/logo.dat"), "kept");
    std::string const chosen_before = main->FileListBox1.FileName();
    // Two rounds: FL_Enter closes About by the key, and 0 stands for a click on its OK button.
    for (int key_or_click : { FL_Enter, 0 }) {
        bool esc_kept_it = false;
        InsideModal inside([&](Fl_Window& modal) {
            EXPECT_EQ(&modal, ui::FormAbout);
            // The main window behind takes no input.
            vcl::testing::click(main->BitBtnCancel);
            // If the main window took input, this would open Help, and the click before it would
            // press Cancel, hiding the panel and clearing both marks.
            press_key(*main, 'h', FL_ALT);
            press_key(modal, FL_Escape);
            vcl::testing::settle();
            // Noted before About is closed on purpose, since afterwards nothing would tell whether
            // Esc had already closed it.
            esc_kept_it = modal.shown();
            if (key_or_click)
                press_key(modal, key_or_click);
            else
                vcl::testing::click(ui::FormAbout->BitBtn1);
        });
        press_key(*main, 'a', FL_ALT);
        EXPECT_TRUE(inside.Ran());
        EXPECT_TRUE(esc_kept_it) << "Esc closed About";
        EXPECT_FALSE(ui::FormAbout->shown());
        EXPECT_TRUE(main->BitBtnOK.visible()) << "the chooser panel went";
        EXPECT_TRUE(main->Store().State().ChangeShutting && main->Store().State().ChangeOff);
        EXPECT_EQ(main->FileListBox1.FileName(), chosen_before);
    }
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "home/logo.dat")), "kept")
        << "the start-up refresh ran again";
    // About has no title-bar buttons: the window manager's close is refused.
    InsideModal closing([&](Fl_Window& modal) {
        // FLTK runs a window's callback when the window manager asks it to close. About has to
        // stay shown here, and Enter then closes it.
        modal.do_callback();
        EXPECT_TRUE(modal.shown());
        press_key(modal, FL_Enter);
    });
    press_key(*main, 'a', FL_ALT);
}

// What a window manager reads when it takes a window on: the Motif hints
// of the window at its map request. A function or decoration is offered
// unless the hints say otherwise; with the "all" bit set, the bits listed
// are the ones taken away.
bool motif_offers(std::vector<long> const& hints, std::size_t field, long flag, long bit)
{
    // The first word says which fields are filled in. Without this field's flag, or with too few
    // words, there is no restriction and everything is offered.
    if (hints.size() < 3 || (hints[0] & flag) == 0)
        return true;
    bool const listed = (hints[field] & bit) != 0;
    // With a function field of 4, Move (4) is listed and offered, and Close (32) is not. With 1 +
    // 32 = 33 the list is turned round: Close is taken away and Move stays.
    return (hints[field] & 1) ? !listed : listed;
}

// About asks for a title and a border and nothing else, each time it is
// shown; Help keeps the usual buttons.
TEST_F(AboutHelp, WindowManagerIsToldAboutHasNoTitleBarButtonsBeforeItTakesTheWindowOn)
{
    // Has to exist before About is first mapped, because it reads the hints at the map request. X
    // lets one window manager at a time take that role, hence the skip below.
    vcl::testing::WindowManagerStandIn manager;
    if (!manager.Running())
        GTEST_SKIP() << "a window manager already runs on this display";
    // Positions in the hints, whose word 0 holds the flags.
    constexpr std::size_t Functions = 1, Decorations = 2;
    constexpr long FunctionsFlag = 1, DecorationsFlag = 2;
    auto const function = [](std::vector<long> const& hints, long bit) {
        return motif_offers(hints, Functions, FunctionsFlag, bit);
    };
    auto const decoration = [](std::vector<long> const& hints, long bit) {
        return motif_offers(hints, Decorations, DecorationsFlag, bit);
    };
    // Functions and decorations number their bits separately: 8 is Minimize here but Title in the
    // next list, so a bit must go to the matching lambda.
    enum : long { Move = 4, Minimize = 8, Maximize = 16, Close = 32 };
    enum : long { Title = 8, Menu = 16, MinimizeButton = 32, MaximizeButton = 64 };

    // Opens a window by its Alt letter, collects its hints and closes it with Enter. The result
    // stays empty if no modal window came up, which the callers assert against before reading it.
    auto const hints_of_next_modal = [&](int access_letter) {
        std::optional<std::vector<long>> hints;
        InsideModal inside([&](Fl_Window& modal) {
            // Asked for while the window is shown, as fl_xid needs a mapped window.
            hints = manager.HintsAtMapRequest(fl_xid(&modal));
            press_key(modal, FL_Enter);
        });
        press_key(*main, access_letter, FL_ALT);
        return hints;
    };
    // Shown twice because closing and showing again maps the window anew, and the hints must be in
    // place that time too.
    for (int showing = 1; showing <= 2; ++showing) {
        auto const hints = hints_of_next_modal('a');
        ASSERT_TRUE(hints) << "About was never mapped, showing " << showing;
        for (long bit : { Minimize, Maximize, Close })
            EXPECT_FALSE(function(*hints, bit)) << "function " << bit << ", showing " << showing;
        EXPECT_TRUE(function(*hints, Move));
        for (long bit : { Menu, MinimizeButton, MaximizeButton })
            EXPECT_FALSE(decoration(*hints, bit)) << "decoration " << bit << ", showing " << showing;
        EXPECT_TRUE(decoration(*hints, Title));
    }
    auto const help = hints_of_next_modal('h');
    ASSERT_TRUE(help) << "Help was never mapped";
    EXPECT_TRUE(function(*help, Close));
    EXPECT_TRUE(decoration(*help, Title));
}

TEST_F(AboutHelp, HelpIsTheSameWindowEachTimeAndClosesByOKEnterOrTitleBar)
{
    int shown = 0;
    // Round 0 clicks OK, round 1 presses Enter and round 2 closes by the title bar, which Help
    // allows and About refuses.
    for (int how = 0; how < 3; ++how) {
        InsideModal inside([&](Fl_Window& modal) {
            EXPECT_EQ(&modal, ui::FormHelp);
            ++shown;
            if (how == 0)
                vcl::testing::click(ui::FormHelp->BitBtn1);
            else if (how == 1)
                press_key(modal, FL_Enter);
            else
                modal.do_callback(); // the title bar's close button
        });
        vcl::testing::click(main->MainMenu1); // lands between the items: nothing
        press_key(*main, 'h', FL_ALT);
        EXPECT_FALSE(ui::FormHelp->shown()) << "close number " << how;
    }
    // Proves that the handler ran in each round; a Help window that never opened would also pass
    // the check that it is not shown.
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(main->shown());
    // Closing Help must end neither the main window nor the program.
    EXPECT_FALSE(application->Terminated());
}

TEST_F(AboutHelp, WindowsHaveTheirCaptionsSizesAndPlaces)
{
    EXPECT_STREQ(ui::FormAbout->label(), "About Quorvane");
    EXPECT_EQ(ui::FormAbout->ClientWidth(), 269);
    EXPECT_EQ(ui::FormAbout->ClientHeight(), 187);
    EXPECT_FALSE(ui::FormAbout->BorderIcons);
    EXPECT_EQ(ui::FormAbout->DefaultButton, &ui::FormAbout->BitBtn1);
    EXPECT_STREQ(ui::FormHelp->label(), "Help For Quorvane");
    EXPECT_EQ(ui::FormHelp->ClientWidth(), 432);
    EXPECT_EQ(ui::FormHelp->ClientHeight(), 206);
    EXPECT_TRUE(ui::FormHelp->BorderIcons);
    EXPECT_EQ(ui::FormHelp->DefaultButton, &ui::FormHelp->BitBtn1);

    struct Place {
        Fl_Widget const* control;
        char const* name;
        std::array<int, 4> place;
    };
    ui::TFormAbout const& about = *ui::FormAbout;
    ui::TFormHelp const& help = *ui::FormHelp;
    // Repeats the numbers of the two headers, so moving or resizing a control there means changing
    // its row here. Neither form has a menu bar, so the places are compared without an offset for
    // one.
    Place const places[] = {
        { &about.Label1, "About Label1", { 8, 16, 257, 20 } },
        { &about.Label2, "About Label2", { 48, 48, 168, 13 } },
        { &about.Label3, "About Label3", { 104, 72, 53, 13 } },
        { &about.Label4, "About Label4", { 32, 96, 203, 13 } },
        { &about.Label5, "About Label5", { 0, 120, 265, 13 } },
        { &about.BitBtn1, "About BitBtn1", { 80, 144, 105, 33 } },
        { &help.Label1, "Help Label1", { 8, 8, 421, 13 } },
        { &help.Label2, "Help Label2", { 8, 24, 408, 13 } },
        { &help.Label3, "Help Label3", { 8, 56, 331, 13 } },
        { &help.Label4, "Help Label4", { 8, 88, 410, 13 } },
        { &help.Label5, "Help Label5", { 8, 104, 396, 13 } },
        { &help.Label6, "Help Label6", { 8, 120, 300, 13 } },
        { &help.BitBtn1, "Help BitBtn1", { 144, 152, 129, 33 } },
    };
    for (Place const& p : places) {
        // Compared as one array, so a failure prints left, top, width and height together.
        std::array<int, 4> const place { p.control->x(), p.control->y(), p.control->w(), p.control->h() };
        EXPECT_EQ(place, p.place) << p.name;
    }
    EXPECT_EQ(about.Label3.Caption(), "Version 1.0");
    EXPECT_EQ(about.Label5.TextColor, vcl::colors::Blue);
}

// Asks for exact widths, equal to the boxes in the header, so a change of font or wording shows up
// even where the text would still fit. Label1 and Label4 are not measured here; the next test
// holds them to their boxes' widths as an upper limit.
TEST_F(AboutHelp, HelpLinesMeasureTheWidthsTheWindowWasLaidOutFor)
{
    ui::TFormHelp const& help = *ui::FormHelp;
    struct Line {
        vcl::TLabel const* label;
        int width;
    };
    Line const lines[] = { { &help.Label2, 408 }, { &help.Label3, 331 }, { &help.Label5, 396 }, { &help.Label6, 300 } };
    for (Line const& line : lines)
        EXPECT_EQ(line.label->TextWidth(), line.width) << '"' << line.label->Caption() << '"';
}

TEST_F(AboutHelp, EveryTextFitsItsBox)
{
    std::vector<vcl::TForm*> const forms = { main, ui::FormAbout, ui::FormHelp };
    int labels = 0;
    for (vcl::TForm* form : forms) {
        // Looks at a form's direct children only; a label placed inside a group would be missed
        // and the count below would fall short.
        for (int i = 0; i < form->children(); ++i) {
            auto const* label = dynamic_cast<vcl::TLabel const*>(form->child(i));
            if (!label)
                continue;
            ++labels;
            EXPECT_LE(label->TextWidth(), label->w()) << '"' << label->Caption() << "\" in " << form->label();
        }
    }
    // Main, About and Help labels in that order, 16 in all. Without the count, a loop that found
    // no labels would pass; adding or removing a label means changing it.
    EXPECT_EQ(labels, 5 + 5 + 6);
}

}
