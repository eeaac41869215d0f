// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in its two modes, driven by FLTK events as a user would
// drive it, on a temporary drive map: the logos on c:, the home folder
// c:\quorvane, bitmaps to choose from in c:\pictures and on d:, and m:, a
// drive with no medium. Then the same window on a machine with no start-up
// logo, whose start-up screen is built into a made-up c:\io.sys, with c: a
// folder and a FAT disk image.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/QuestionBox.h"
#include "platform/vcl/controls/ReportBox.h"
#include "platform/vcl/controls/testing/WindowEvents.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/ContainerImages.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/Windows.h"
#include "ui/Unit1.h"
#include "ui/UnitAbout.h"
#include "ui/UnitHelp.h"

#include <FL/Fl.H>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vcl::testing::click;
using vcl::testing::double_click;
using vcl::testing::InsideModal;
using vcl::testing::press_key;
using win32::TempDrives;

std::string bitmap(int shade)
{
    auto const bytes = vcl::testing::build_bitmap(320, 400, [shade](int x, int y) {
        return static_cast<std::uint8_t>((x / 40 + y / 50 + shade) % 216);
    });
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

struct Drives : TempDrives {
    std::string const start_up = bitmap(1);
    std::string const shutting = bitmap(2);
    std::string const off = bitmap(3);
    std::string const chosen = bitmap(4);
    std::string const other = bitmap(5);

    Drives()
        : TempDrives({ 'c', 'd', 'm' })
    {
        write_file(host_path('c', "logo.sys"), start_up);
        write_file(host_path('c', "windows/logow.sys"), shutting);
        write_file(host_path('c', "windows/logos.sys"), off);
        write_file(host_path('c', "quorvane/logo.dat"), "");
        write_file(host_path('c', "pictures/new.bmp"), chosen);
        write_file(host_path('c', "pictures/broken.bmp"), "this is no bitmap");
        write_file(host_path('d', "other.bmp"), other);
        std::filesystem::remove_all(root('m'));
    }

    std::string c(std::string_view relative) const { return read_file(host_path('c', relative)); }
};

std::string current_directory()
{
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

// What the report box of the next error shows; dismissed with Enter.
struct Report {
    int shown = 0;
    std::string caption;
    std::string text;
};
std::unique_ptr<InsideModal> expect_report(Report& report)
{
    return std::make_unique<InsideModal>([&report](Fl_Window& modal) {
        auto* box = dynamic_cast<vcl::TReportBox*>(&modal);
        ASSERT_NE(box, nullptr) << "the modal window is not a report box";
        ++report.shown;
        report.caption = box->label();
        report.text = box->Text();
        press_key(*box, FL_Enter);
    });
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { start("c:\\quorvane"); }
    void TearDown() override { application.reset(); }

    // Starts the program from its home folder `home`, as the launcher does.
    void start(char const* home)
    {
        vcl::testing::open_display();
        ASSERT_TRUE(SetCurrentDirectoryA(home)) << "error=" << GetLastError();
        application = std::make_unique<vcl::TApplication>();
        application->CreateForm(ui::FormMain);
        application->CreateForm(ui::FormAbout);
        application->CreateForm(ui::FormHelp);
        main = ui::FormMain;
        application->ShowMainForm();
        vcl::testing::settle();
    }
    // Ends the program by Exit and starts it again from `home`, with c:
    // linked to `c_drive` when one is given, as a user who re-links c:.
    void exit_and_start_again(char const* home, std::optional<std::string> const& c_drive = std::nullopt)
    {
        press_key(*main, 'x', FL_ALT);
        ASSERT_TRUE(application->Terminated());
        application.reset();
        if (c_drive) {
            win32::use_drive_map({ { 'c', *c_drive }, { 'd', drives.root('d') }, { 'm', drives.root('m') } });
            win32::reset_current_directories();
        }
        start(home);
    }
    std::string image_of(vcl::TImage const& image) const
    {
        return std::string(image.Picture.Image().begin(), image.Picture.Image().end());
    }

    // The controls that can be seen, by name.
    std::vector<std::string> visible_controls() const
    {
        std::vector<std::string> names;
        for (auto const& [name, control] : controls())
            if (control->visible())
                names.push_back(name);
        return names;
    }
    std::vector<std::pair<std::string, Fl_Widget*>> controls() const
    {
        return { { "ImageStartUp", &main->ImageStartUp }, { "ImageShutting", &main->ImageShutting },
            { "ImageOff", &main->ImageOff }, { "Label1", &main->Label1 }, { "Label2", &main->Label2 },
            { "Label3", &main->Label3 }, { "Label4", &main->Label4 }, { "LabelInstruct", &main->LabelInstruct },
            { "DriveComboBox1", &main->DriveComboBox1 }, { "DirectoryListBox1", &main->DirectoryListBox1 },
            { "FileListBox1", &main->FileListBox1 }, { "BitBtnOK", &main->BitBtnOK },
            { "BitBtnCancel", &main->BitBtnCancel }, { "ButtonRestore", &main->ButtonRestore } };
    }
    std::string marks() const
    {
        auto const& state = main->Store().State();
        return std::string(state.ChangeStartUp ? "S" : "") + (state.ChangeShutting ? "W" : "") + (state.ChangeOff ? "O" : "");
    }

    // A click (or double-click) on the line of a list box that shows `text`.
    void click_line(vcl::FileCtrlListBox& list, std::string const& text, bool twice = false)
    {
        auto const items = list.Items();
        auto const found = std::find(items.begin(), items.end(), text);
        ASSERT_NE(found, items.end()) << '"' << text << "\" is not listed";
        int const line = static_cast<int>(found - items.begin());
        int const x = list.x() + list.w() / 3;
        int const y = list.y() + 2 + line * list.ItemHeight + list.ItemHeight / 2;
        vcl::testing::click_at(*main, x, y, twice);
        vcl::testing::settle();
    }
    // Opens c:\pictures in the directory list and selects a file there.
    void choose_in_pictures(std::string const& file)
    {
        click_line(main->DirectoryListBox1, "c:\\", true);
        click_line(main->DirectoryListBox1, "pictures", true);
        click_line(main->FileListBox1, file);
    }

    Drives drives;
    std::unique_ptr<vcl::TApplication> application;
    ui::TFormMain* main = nullptr;
};

std::vector<std::string> const IdleControls = { "ImageStartUp", "ImageShutting", "ImageOff", "Label1", "Label2",
    "Label3", "Label4", "LabelInstruct", "ButtonRestore" };
std::vector<std::string> const ChoosingControls = { "ImageStartUp", "ImageShutting", "ImageOff", "Label1",
    "Label2", "Label3", "Label4", "DriveComboBox1", "DirectoryListBox1", "FileListBox1", "BitBtnOK", "BitBtnCancel" };

TEST_F(MainWindow, ControlsSitAtTheirClientPlaces)
{
    EXPECT_STREQ(main->label(), "Quorvane (v1.0)");
    EXPECT_EQ(main->ClientWidth(), 528);
    EXPECT_EQ(main->ClientHeight(), 384);
    EXPECT_EQ(main->Menu(), &main->MainMenu1);
    std::map<std::string, std::array<int, 4>> const places = {
        { "ImageStartUp", { 16, 192, 153, 161 } }, { "ImageShutting", { 184, 192, 161, 161 } },
        { "ImageOff", { 360, 192, 161, 161 } }, { "Label1", { 64, 360, 48, 16 } }, { "Label2", { 224, 360, 84, 16 } },
        { "Label3", { 408, 360, 57, 16 } }, { "Label4", { 200, 160, 133, 24 } },
        { "LabelInstruct", { 0, 24, 521, 13 } }, { "DriveComboBox1", { 96, 16, 177, 19 } },
        { "DirectoryListBox1", { 96, 32, 177, 121 } }, { "FileListBox1", { 272, 16, 169, 137 } },
        { "BitBtnOK", { 448, 48, 73, 33 } }, { "BitBtnCancel", { 448, 88, 73, 33 } },
        { "ButtonRestore", { 152, 80, 217, 33 } },
    };
    for (auto const& [name, control] : controls()) {
        std::array<int, 4> const place { control->x(), control->y() - main->ClientTop(), control->w(), control->h() };
        EXPECT_EQ(place, places.at(name)) << name;
    }
    EXPECT_EQ(main->DirectoryListBox1.ItemHeight, 16);
    EXPECT_EQ(main->FileListBox1.ItemHeight, 13);
    EXPECT_EQ(main->FileListBox1.Mask, "*.bmp");
}

TEST_F(MainWindow, StartsIdleWithThePreviewsLoadedAndTheRestoreButtonFocused)
{
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(Fl::focus(), &main->ButtonRestore);
    EXPECT_EQ(marks(), "");
    // The start-up refresh ran on the first activation: backups and previews.
    EXPECT_EQ(drives.c("quorvane/original/logow.sys"), drives.shutting);
    EXPECT_EQ(drives.c("quorvane/logo.dat"), "c:\\quorvane\r\n");
    for (vcl::TImage* image : { &main->ImageStartUp, &main->ImageShutting, &main->ImageOff }) {
        ASSERT_NE(image->Picture.Pixels(), nullptr);
        EXPECT_EQ(image->Picture.Pixels()->width, 320);
        EXPECT_EQ(image->Picture.Pixels()->height, 400);
    }
    EXPECT_EQ(std::string(main->ImageOff.Picture.Image().begin(), main->ImageOff.Picture.Image().end()),
        drives.off.substr(14));
}

TEST_F(MainWindow, DoubleClicksMarkLogosUntilCancelClearsThem)
{
    double_click(main->ImageShutting);
    EXPECT_EQ(visible_controls(), ChoosingControls);
    EXPECT_EQ(marks(), "W");
    double_click(main->ImageOff);
    double_click(main->ImageShutting);
    EXPECT_EQ(visible_controls(), ChoosingControls);
    EXPECT_EQ(marks(), "WO");
    click(main->ImageStartUp); // a single click marks nothing
    EXPECT_EQ(marks(), "WO");

    click(main->BitBtnCancel);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(marks(), "");
    EXPECT_EQ(drives.c("windows/logow.sys"), drives.shutting);
    EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);

    double_click(main->ImageStartUp);
    EXPECT_EQ(marks(), "S");
}

// Tab goes through the previews, then the controls of the mode.
TEST_F(MainWindow, TabGoesThroughThePreviewsThenTheControlsOfTheMode)
{
    std::vector<Fl_Widget*> const idle = { &main->ImageStartUp, &main->ImageShutting, &main->ImageOff,
        &main->ButtonRestore };
    for (Fl_Widget* expected : idle) {
        press_key(*main, FL_Tab);
        EXPECT_EQ(Fl::focus(), expected) << "idle, after " << main->child(0)->label();
    }
    // A click on a preview gives it the focus as well as counting towards a
    // double-click.
    double_click(main->ImageShutting);
    EXPECT_EQ(Fl::focus(), &main->ImageShutting);
    std::vector<Fl_Widget*> const choosing = { &main->ImageOff, &main->DriveComboBox1, &main->DirectoryListBox1,
        &main->FileListBox1, &main->BitBtnOK, &main->BitBtnCancel, &main->ImageStartUp };
    for (Fl_Widget* expected : choosing) {
        press_key(*main, FL_Tab);
        EXPECT_EQ(Fl::focus(), expected);
    }
    press_key(*main, FL_Tab, FL_SHIFT);
    EXPECT_EQ(Fl::focus(), &main->BitBtnCancel);
}

TEST_F(MainWindow, WhenTheChooserClosesTheFocusGoesBackWhereItWasBefore)
{
    // Cancel by Enter on the focused Cancel button, which is hidden then.
    double_click(main->ImageShutting);
    for (int tab = 0; tab < 6; ++tab)
        press_key(*main, FL_Tab);
    ASSERT_EQ(Fl::focus(), &main->BitBtnCancel);
    press_key(*main, FL_Enter);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(Fl::focus(), &main->ImageShutting);
    // And it stays there when the window comes to the front again (as when
    // the user returns from another program).
    main->take_focus();
    EXPECT_EQ(Fl::focus(), &main->ImageShutting);

    // A confirm by Enter, the chooser opened from the keyboard: Space on the
    // focused preview opens it again afterwards.
    press_key(*main, FL_Tab);
    ASSERT_EQ(Fl::focus(), &main->ImageOff);
    press_key(*main, ' ');
    choose_in_pictures("new.bmp");
    main->FileListBox1.take_focus();
    press_key(*main, FL_Enter);
    ASSERT_EQ(drives.c("windows/logos.sys"), drives.chosen) << "Enter did not confirm";
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(Fl::focus(), &main->ImageOff);
    press_key(*main, ' ');
    EXPECT_EQ(marks(), "O");
    press_key(*main, FL_Escape);
}

TEST_F(MainWindow, SpaceOnAFocusedPreviewMarksItAndEnterKeepsItsMeaning)
{
    press_key(*main, FL_Tab);
    press_key(*main, FL_Tab);
    ASSERT_EQ(Fl::focus(), &main->ImageShutting);
    // Idle, the focus on a preview: Enter presses nothing.
    TempDrives::write_file(drives.host_path('c', "logo.sys"), drives.other);
    press_key(*main, FL_Enter);
    EXPECT_EQ(Fl::focus(), &main->ImageShutting) << "Enter moved the focus";
    EXPECT_EQ(drives.c("logo.sys"), drives.other);
    EXPECT_EQ(visible_controls(), IdleControls);

    press_key(*main, ' ');
    EXPECT_EQ(marks(), "W");
    EXPECT_EQ(visible_controls(), ChoosingControls);
    press_key(*main, FL_Tab);
    press_key(*main, ' ');
    EXPECT_EQ(marks(), "WO");
    // Choosing, the focus on a preview: Enter presses OK.
    choose_in_pictures("new.bmp");
    main->ImageOff.take_focus();
    press_key(*main, FL_Enter);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(drives.c("windows/logos.sys").substr(14), drives.chosen.substr(14));
    EXPECT_EQ(drives.c("windows/logow.sys").substr(14), drives.chosen.substr(14));
}

TEST_F(MainWindow, MarkedPreviewsAreFramedUntilThePanelCloses)
{
    auto framed = [this] {
        return std::string(main->ImageStartUp.Marked() ? "S" : "") + (main->ImageShutting.Marked() ? "W" : "")
            + (main->ImageOff.Marked() ? "O" : "");
    };
    EXPECT_EQ(framed(), "");
    double_click(main->ImageOff);
    EXPECT_EQ(framed(), "O");
    double_click(main->ImageStartUp);
    EXPECT_EQ(framed(), "SO");
    // A failed confirm keeps the marks and their frames.
    {
        Report report;
        auto inside = expect_report(report);
        click(main->BitBtnOK);
        EXPECT_EQ(report.shown, 1);
    }
    EXPECT_EQ(framed(), "SO");
    click(main->BitBtnCancel);
    EXPECT_EQ(framed(), "");
    double_click(main->ImageShutting);
    choose_in_pictures("new.bmp");
    click(main->BitBtnOK);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(framed(), "");
}

TEST_F(MainWindow, EnterAndEscInBothModes)
{
    // Idle: Esc does nothing; Enter presses the focused restore button.
    TempDrives::write_file(drives.host_path('c', "logo.sys"), drives.other);
    press_key(*main, FL_Escape);
    EXPECT_TRUE(main->shown());
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(drives.c("logo.sys"), drives.other);
    {
        // The logo changed outside the program is kept first, and said so.
        Report report;
        auto inside = expect_report(report);
        press_key(*main, FL_Enter);
        EXPECT_EQ(report.shown, 1);
        EXPECT_TRUE(report.text.starts_with("The logo c:\\logo.sys was neither its original nor what Quorvane last "
                                            "wrote to it, so it was kept in c:\\quorvane\\kept logos "))
            << report.text;
    }
    EXPECT_EQ(drives.c("logo.sys"), drives.start_up) << "Enter did not restore";

    // Choosing: Esc presses Cancel.
    double_click(main->ImageOff);
    press_key(*main, FL_Escape);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(marks(), "");

    // Enter presses Cancel when it has the focus, and OK otherwise.
    double_click(main->ImageOff);
    choose_in_pictures("new.bmp");
    main->BitBtnCancel.take_focus();
    press_key(*main, FL_Enter);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);

    double_click(main->ImageOff);
    EXPECT_NE(main->FileListBox1.FileName(), "") << "hiding the panel lost the selection";
    main->FileListBox1.take_focus();
    press_key(*main, FL_Enter);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(drives.c("windows/logos.sys"), drives.chosen) << "Enter did not press OK";
}

TEST_F(MainWindow, ReplacingTheShuttingDownLogoEndToEnd)
{
    double_click(main->ImageShutting);
    choose_in_pictures("new.bmp");
    EXPECT_EQ(main->FileListBox1.FileName(), "c:\\pictures\\new.bmp");
    EXPECT_EQ(current_directory(), "c:\\pictures") << "the directory list does not move the current directory";
    click(main->BitBtnOK);

    std::string const written = drives.c("windows/logow.sys");
    EXPECT_EQ(written.size(), drives.chosen.size());
    EXPECT_EQ(written.substr(14), drives.chosen.substr(14));
    EXPECT_EQ(std::string(main->ImageShutting.Picture.Image().begin(), main->ImageShutting.Picture.Image().end()),
        drives.chosen.substr(14))
        << "the preview does not show the new logo";
    EXPECT_EQ(drives.c("logo.sys"), drives.start_up);
    EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(marks(), "");
}

TEST_F(MainWindow, FailedConfirmKeepsThePanelAndItsMarks)
{
    struct Case {
        char const* file; // "" to select nothing
        char const* report;
    };
    Case const cases[] = {
        { "", "Unknown picture file extension (.)." },
        { "broken.bmp", "Bitmap image is not valid." },
    };
    double_click(main->ImageStartUp);
    double_click(main->ImageOff);
    for (Case const& c : cases) {
        if (*c.file)
            choose_in_pictures(c.file);
        Report report;
        auto inside = expect_report(report);
        click(main->BitBtnOK);
        EXPECT_EQ(report.shown, 1) << c.file;
        EXPECT_EQ(report.caption, application->Title);
        EXPECT_EQ(report.text, c.report);
        EXPECT_EQ(visible_controls(), ChoosingControls) << c.file;
        EXPECT_EQ(marks(), "SO") << c.file;
        EXPECT_EQ(drives.c("logo.sys"), drives.start_up) << c.file;
        EXPECT_EQ(drives.c("windows/logos.sys"), drives.off) << c.file;
    }
    // A second confirm retries every marked logo.
    click_line(main->FileListBox1, "new.bmp");
    click(main->BitBtnOK);
    EXPECT_EQ(drives.c("logo.sys").substr(14), drives.chosen.substr(14));
    EXPECT_EQ(drives.c("windows/logos.sys").substr(14), drives.chosen.substr(14));
    EXPECT_EQ(drives.c("windows/logow.sys"), drives.shutting);
    EXPECT_EQ(visible_controls(), IdleControls);
}

// A photo of 640 x 480 pixels in 24-bit colour chosen for two logos: the
// question box says what it is before anything is written; Esc cancels and
// leaves the panel open, "Write As Is" writes its bytes, and Enter makes a
// logo of it, written over both.
TEST_F(MainWindow, ABitmapTheBootScreenCannotShowIsAskedAboutFirst)
{
    vcl::testing::BitmapLayout layout;
    layout.width = 640;
    layout.height = 480;
    layout.bit_count = 24;
    auto const photo_bytes = vcl::testing::build_direct_bitmap(layout, [](int x, int) {
        return x < 320 ? vcl::testing::Colour { 200, 40, 40 } : vcl::testing::Colour { 40, 40, 200 };
    });
    std::string const photo(photo_bytes.begin(), photo_bytes.end());
    TempDrives::write_file(drives.host_path('c', "pictures/photo.bmp"), photo);

    enum class Press { Escape, WriteAsIs, Enter };
    struct Case {
        Press press;
        bool choosing_after;
    };
    Case const cases[] = { { Press::Escape, true }, { Press::WriteAsIs, false }, { Press::Enter, false } };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.press));
        double_click(main->ImageStartUp);
        double_click(main->ImageOff);
        choose_in_pictures("photo.bmp");
        std::vector<std::string> lines, buttons;
        bool asked = false;
        {
            InsideModal inside([&](Fl_Window& modal) {
                auto* box = dynamic_cast<vcl::TQuestionBox*>(&modal);
                ASSERT_NE(box, nullptr) << "the modal window is not a question box";
                asked = true;
                lines = box->Lines();
                for (int i = 0; i < box->ButtonCount(); ++i)
                    buttons.push_back(box->Button(i).Caption());
                // Nothing is written while the question is open.
                EXPECT_EQ(drives.c("logo.sys"), drives.start_up);
                EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);
                if (c.press == Press::Escape)
                    press_key(*box, FL_Escape);
                else if (c.press == Press::Enter)
                    press_key(*box, FL_Enter);
                else
                    click(box->Button(1));
            });
            click(main->BitBtnOK);
        }
        ASSERT_TRUE(asked);
        std::string text;
        for (std::string const& line : lines)
            text += line + " ";
        EXPECT_NE(text.find("\"c:\\pictures\\photo.bmp\" is a bitmap of 640 x 480 pixels in millions of colours"),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("A logo must be a bitmap of exactly 320 x 400 pixels in 256 colours"), std::string::npos)
            << text;
        EXPECT_EQ(buttons, (std::vector<std::string> { "Make Logo", "Write As Is", "Cancel" }));

        EXPECT_EQ(visible_controls(), c.choosing_after ? ChoosingControls : IdleControls);
        EXPECT_EQ(drives.c("windows/logow.sys"), drives.shutting);
        std::string const start_up = drives.c("logo.sys");
        switch (c.press) {
        case Press::Escape:
            EXPECT_EQ(marks(), "SO");
            EXPECT_EQ(start_up, drives.start_up);
            EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);
            click(main->BitBtnCancel);
            break;
        case Press::WriteAsIs:
            EXPECT_EQ(start_up.substr(14), photo.substr(14));
            EXPECT_EQ(drives.c("windows/logos.sys").substr(14), photo.substr(14));
            break;
        case Press::Enter: {
            EXPECT_EQ(start_up.size(), 1078u + 320u * 400u) << "a logo of 320 x 400 pixels in 256 colours";
            EXPECT_EQ(drives.c("windows/logos.sys"), start_up);
            std::string const shown(main->ImageStartUp.Picture.Image().begin(), main->ImageStartUp.Picture.Image().end());
            EXPECT_EQ(shown, start_up.substr(14)) << "the preview shows the logo made";
            break;
        }
        }
        // Back to the old logos for the next case.
        TempDrives::write_file(drives.host_path('c', "logo.sys"), drives.start_up);
        TempDrives::write_file(drives.host_path('c', "windows/logos.sys"), drives.off);
    }
}

// A FIFO named like a bitmap is listed; choosing it ends the confirm at
// once with a report, and the window still answers, Exit included. The
// alarm turns a confirm that blocks into a failed test rather than a hung
// one.
TEST_F(MainWindow, AFifoChosenAsTheLogoIsReportedAndTheWindowStillAnswers)
{
    ASSERT_EQ(::mkfifo(drives.host_path('c', "pictures/pipe.bmp").c_str(), 0600), 0);
    ::alarm(30);
    double_click(main->ImageShutting);
    choose_in_pictures("pipe.bmp");
    Report report;
    {
        auto inside = expect_report(report);
        click(main->BitBtnOK);
    }
    EXPECT_EQ(report.shown, 1);
    EXPECT_EQ(report.text, "Cannot open file c:\\pictures\\pipe.bmp.");
    EXPECT_EQ(visible_controls(), ChoosingControls);
    EXPECT_EQ(drives.c("windows/logow.sys"), drives.shutting);
    press_key(*main, 'x', FL_ALT);
    ::alarm(0);
    EXPECT_FALSE(main->shown());
    EXPECT_TRUE(application->Terminated());
}

TEST_F(MainWindow, RestorePutsTheBackupsBackAndReloadsThePreviews)
{
    TempDrives::write_file(drives.host_path('c', "logo.sys"), drives.chosen);
    TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), drives.chosen);
    TempDrives::write_file(drives.host_path('c', "windows/logos.sys"), drives.other);
    Report report;
    {
        auto inside = expect_report(report);
        click(main->ButtonRestore);
    }
    // The three logos changed outside the program were kept first.
    EXPECT_EQ(report.shown, 1);
    EXPECT_NE(report.text.find("c:\\windows\\logos.sys was neither"), std::string::npos) << report.text;
    EXPECT_EQ(drives.c("logo.sys"), drives.start_up);
    EXPECT_EQ(drives.c("windows/logow.sys"), drives.shutting);
    EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);
    EXPECT_EQ(std::string(main->ImageStartUp.Picture.Image().begin(), main->ImageStartUp.Picture.Image().end()),
        drives.start_up.substr(14));
    EXPECT_EQ(current_directory(), "c:\\quorvane");
}

TEST_F(MainWindow, ExitWhileChoosingClosesDownAndWritesNothing)
{
    double_click(main->ImageOff);
    choose_in_pictures("new.bmp");
    press_key(*main, 'x', FL_ALT);
    EXPECT_FALSE(main->shown());
    EXPECT_TRUE(application->Terminated());
    EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);
    EXPECT_FALSE(TempDrives::exists(drives.host_path('c', "temp"))) << "the close-down did not run";
}

TEST_F(MainWindow, PickingADriveMovesTheListsAndADriveWithNoMediumIsReported)
{
    double_click(main->ImageStartUp);
    main->DriveComboBox1.take_focus();
    press_key(*main, 'd');
    EXPECT_EQ(main->DriveComboBox1.Drive(), 'd');
    EXPECT_EQ(main->DirectoryListBox1.Directory(), "d:\\");
    EXPECT_EQ(main->FileListBox1.Directory(), "d:\\");
    EXPECT_EQ(main->FileListBox1.Items(), std::vector<std::string> { "other.bmp" });

    Report report;
    auto inside = expect_report(report);
    press_key(*main, 'm');
    EXPECT_EQ(report.shown, 1);
    EXPECT_EQ(report.text, rtl::EInOutError::MessageFor(ERROR_NOT_READY) + ".");
    EXPECT_EQ(main->DriveComboBox1.Drive(), 'm');
    EXPECT_EQ(main->DirectoryListBox1.Directory(), "d:\\");
    EXPECT_EQ(main->FileListBox1.Directory(), "d:\\");
    EXPECT_EQ(visible_controls(), ChoosingControls);
}

// Why a drive failed stands beneath the report of that failure only: c: is
// a file that is not a disk image, which the start-up's report says; an
// unrelated failure on another drive after it says nothing of c:.
TEST_F(MainWindow, WhyADriveFailedStandsBeneathItsOwnReportOnly)
{
    std::string const not_an_image = drives.base() + "/notes.img";
    TempDrives::write_file(not_an_image, std::string(1 << 20, '\0'));
    TempDrives::write_file(drives.host_path('d', "quorvane/logo.dat"), "");
    struct Shown {
        int count = 0;
        std::string text;
        std::string detail;
    };
    auto const report_of = [](Shown& shown) {
        return std::make_unique<InsideModal>([&shown](Fl_Window& modal) {
            auto* box = dynamic_cast<vcl::TReportBox*>(&modal);
            ASSERT_NE(box, nullptr) << "the modal window is not a report box";
            ++shown.count;
            shown.text = box->Text();
            shown.detail = box->Detail();
            press_key(*box, FL_Enter);
        });
    };
    Shown start_up;
    {
        auto inside = report_of(start_up);
        exit_and_start_again("d:\\quorvane", not_an_image);
    }
    EXPECT_EQ(start_up.count, 1);
    EXPECT_EQ(start_up.text.rfind("Drive c: cannot be read", 0), 0u) << start_up.text;
    EXPECT_NE(start_up.detail.find(not_an_image), std::string::npos) << start_up.detail;
    EXPECT_NE(start_up.detail.find("neither a FAT file system nor a partition table"), std::string::npos)
        << start_up.detail;

    // What the window does on c: meanwhile fails the same way, unreported.
    EXPECT_EQ(GetFileAttributesA("c:\\logo.sys"), INVALID_FILE_ATTRIBUTES);

    Shown other_drive;
    {
        double_click(main->ImageStartUp);
        auto inside = report_of(other_drive);
        main->DriveComboBox1.take_focus();
        press_key(*main, 'm');
    }
    EXPECT_EQ(other_drive.count, 1);
    EXPECT_EQ(other_drive.text, rtl::EInOutError::MessageFor(ERROR_NOT_READY) + ".");
    // Beneath it stands m:'s own reason (its folder is not there), never
    // c:'s.
    EXPECT_EQ(other_drive.detail.find(not_an_image), std::string::npos)
        << "a reason of another failure stands beneath this one: " << other_drive.detail;
    EXPECT_EQ(other_drive.detail.find("neither a FAT file system"), std::string::npos) << other_drive.detail;
}

// A user with two virtual machines: c: linked to the first one's drive,
// then to the second one's, then back. Each drive gets its own backup, the
// second's beside the first's, and "Restore Back-Ups" puts back only the
// backup of the drive c: is linked to.
TEST_F(MainWindow, EachDriveGetsItsOwnBackupAndRestoresOnlyThat)
{
    TempDrives::write_file(drives.host_path('d', "quorvane/logo.dat"), "");
    std::string const second = drives.base() + "/second";
    TempDrives::write_file(second + "/windows/logow.sys", bitmap(6));
    TempDrives::write_file(second + "/windows/logos.sys", bitmap(7));
    exit_and_start_again("d:\\quorvane");
    double_click(main->ImageShutting);
    main->DriveComboBox1.take_focus();
    press_key(*main, 'c');
    choose_in_pictures("new.bmp");
    click(main->BitBtnOK);
    ASSERT_EQ(drives.c("windows/logow.sys"), drives.chosen);

    exit_and_start_again("d:\\quorvane", second);
    EXPECT_TRUE(main->ImageStartUp.Picture.Empty()) << "the second drive has no start-up logo";
    EXPECT_EQ(image_of(main->ImageOff), bitmap(7).substr(14));
    TempDrives::write_file(second + "/windows/logos.sys", drives.other);
    TempDrives::write_file(second + "/logo.sys", drives.other);
    {
        // The two logos written outside the program are kept first.
        Report report;
        auto inside = expect_report(report);
        click(main->ButtonRestore);
        EXPECT_EQ(report.shown, 1);
        EXPECT_NE(report.text.find("c:\\logo.sys was neither"), std::string::npos) << report.text;
        EXPECT_NE(report.text.find("c:\\windows\\logos.sys was neither"), std::string::npos) << report.text;
    }
    EXPECT_EQ(TempDrives::read_file(second + "/windows/logos.sys"), bitmap(7));
    EXPECT_EQ(TempDrives::read_file(second + "/windows/logow.sys"), bitmap(6));
    EXPECT_FALSE(TempDrives::exists(second + "/logo.sys")) << "a logo the second drive never had";
    EXPECT_EQ(image_of(main->ImageOff), bitmap(7).substr(14));
    EXPECT_EQ(drives.c("windows/logow.sys"), drives.chosen) << "the first drive was touched";

    exit_and_start_again("d:\\quorvane", drives.root('c'));
    click(main->ButtonRestore);
    EXPECT_EQ(drives.c("logo.sys"), drives.start_up);
    EXPECT_EQ(drives.c("windows/logow.sys"), drives.shutting);
    EXPECT_EQ(drives.c("windows/logos.sys"), drives.off);
    auto names = TempDrives::list_folder(drives.host_path('d', "quorvane"));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_TRUE(names[0].starts_with("kept logos second ")) << names[0];
    names.erase(names.begin());
    EXPECT_EQ(names, (std::vector<std::string> { "logo.dat", "original", "original second" }));
}

// A drive with none of the logos: a start-up logo put in is taken away
// again by "Restore Back-Ups".
TEST_F(MainWindow, RestoreTakesAwayALogoAddedToADriveThatHadNone)
{
    for (char const* logo : { "logo.sys", "windows/logow.sys", "windows/logos.sys" })
        std::filesystem::remove(drives.host_path('c', logo));
    std::filesystem::remove_all(drives.host_path('c', "quorvane/original"));
    exit_and_start_again("c:\\quorvane");
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "quorvane/original/absent.dat")),
        "logo.sys\r\nlogow.sys\r\nlogos.sys\r\n");

    double_click(main->ImageStartUp);
    choose_in_pictures("new.bmp");
    click(main->BitBtnOK);
    EXPECT_EQ(drives.c("logo.sys"), drives.chosen);
    EXPECT_EQ(image_of(main->ImageStartUp), drives.chosen.substr(14));

    click(main->ButtonRestore);
    EXPECT_FALSE(TempDrives::exists(drives.host_path('c', "logo.sys")));
    EXPECT_TRUE(main->ImageStartUp.Picture.Empty());
}

// The user's own c:\temp, with a logo made there, is never touched: not at
// start, not when that logo is chosen, not at Exit; and nothing else on c:
// outside the home folder changes but the logo replaced.
TEST_F(MainWindow, TheUsersTempFolderIsNeverTouched)
{
    std::string const made_there = bitmap(8);
    TempDrives::write_file(drives.host_path('c', "temp/logo.bmp"), made_there);
    TempDrives::write_file(drives.host_path('c', "temp/logos.bmp"), drives.off);
    TempDrives::write_file(drives.host_path('c', "temp/notes.txt"), "mine");
    auto const files_on_c = [this] {
        std::map<std::string, std::string> files;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(drives.root('c'))) {
            std::string const relative = std::filesystem::relative(entry.path(), drives.root('c')).string();
            if (entry.is_regular_file() && !relative.starts_with("quorvane/"))
                files[relative] = TempDrives::read_file(entry.path().string());
        }
        return files;
    };
    auto expected = files_on_c();
    exit_and_start_again("c:\\quorvane");
    EXPECT_EQ(files_on_c(), expected) << "the start-up";

    double_click(main->ImageStartUp);
    click_line(main->DirectoryListBox1, "c:\\", true);
    click_line(main->DirectoryListBox1, "temp", true);
    click_line(main->FileListBox1, "logo.bmp");
    click(main->BitBtnOK);
    press_key(*main, 'x', FL_ALT);
    ASSERT_TRUE(application->Terminated());

    expected["logo.sys"] = made_there;
    EXPECT_EQ(files_on_c(), expected);
}

// With a read-only logo changed behind the program's back, a confirm that
// fails leaves each preview showing what its logo holds now, not what it
// held at the start.
TEST_F(MainWindow, AfterAFailedConfirmThePreviewsShowWhatTheLogosHold)
{
    TempDrives::write_file(drives.host_path('c', "windows/logos.sys"), drives.other);
    TempDrives::make_read_only(drives.host_path('c', "windows/logos.sys"));
    TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), "no bitmap, written by another program");
    double_click(main->ImageOff);
    choose_in_pictures("new.bmp");
    Report report;
    {
        auto inside = expect_report(report);
        click(main->BitBtnOK);
    }
    EXPECT_EQ(report.shown, 1);
    EXPECT_EQ(report.text, "Cannot create file c:\\windows\\logos.sys. Bitmap image is not valid.");
    EXPECT_EQ(image_of(main->ImageOff), drives.other.substr(14));
    EXPECT_TRUE(main->ImageShutting.Picture.Empty());
    EXPECT_EQ(image_of(main->ImageStartUp), drives.start_up.substr(14));
    EXPECT_EQ(visible_controls(), ChoosingControls);
}

// A backup that lacks a copy is reported, naming it, and nothing of it is
// restored.
TEST_F(MainWindow, ABackupThatIsNotWholeIsReportedAndNothingOfItRestored)
{
    std::filesystem::remove(drives.host_path('c', "quorvane/original/logow.sys"));
    TempDrives::write_file(drives.host_path('c', "logo.sys"), drives.chosen);
    TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), drives.chosen);
    Report report;
    {
        auto inside = expect_report(report);
        click(main->ButtonRestore);
    }
    EXPECT_EQ(report.shown, 1);
    EXPECT_EQ(report.text,
        "The back-up in c:\\quorvane\\original is not whole, so nothing of it is restored: logow.sys is missing.");
    EXPECT_EQ(drives.c("logo.sys"), drives.chosen);
    EXPECT_EQ(drives.c("windows/logow.sys"), drives.chosen);
    EXPECT_EQ(image_of(main->ImageStartUp), drives.chosen.substr(14));
}

// The chosen file becomes the logo byte for byte, its file header's size
// and reserved words included, though they say other than the bitmap is.
TEST_F(MainWindow, TheChosenFileIsWrittenAsItIs)
{
    std::string odd = drives.chosen;
    for (std::size_t i = 2; i < 10; ++i)
        odd[i] = static_cast<char>(0xA0 + i);
    TempDrives::write_file(drives.host_path('c', "pictures/odd.bmp"), odd);
    double_click(main->ImageStartUp);
    double_click(main->ImageOff);
    choose_in_pictures("odd.bmp");
    click(main->BitBtnOK);
    EXPECT_EQ(drives.c("logo.sys"), odd);
    EXPECT_EQ(drives.c("windows/logos.sys"), odd);
    EXPECT_EQ(visible_controls(), IdleControls);
}


// A machine with no c:\logo.sys, its start-up screen built into c:\io.sys;
// with `on_image`, c: is a FAT disk image holding the same files.
class BuiltInScreenWindow : public MainWindow, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        std::filesystem::remove(drives.host_path('c', "logo.sys"));
        TempDrives::write_file(drives.host_path('c', "IO.SYS"), io_sys);
        if (GetParam()) {
            image.emplace(drives.base() + "/c.img", win32::testing::ImageKind::PartitionedFat16, "WIN98");
            for (char const* file : { "IO.SYS", "windows/logow.sys", "windows/logos.sys", "quorvane/logo.dat",
                     "pictures/new.bmp" })
                image->write_file(file, drives.c(file));
            win32::use_drive_map({ { 'c', image->path() }, { 'd', drives.root('d') }, { 'm', drives.root('m') } });
            win32::reset_current_directories();
        }
        MainWindow::SetUp();
    }

    // The files of c:, wherever it is.
    std::string c(std::string const& relative) const
    {
        return image ? image->read_file(relative) : drives.c(relative);
    }
    bool c_has(std::string const& relative) const
    {
        return image ? image->exists(relative) : TempDrives::exists(drives.host_path('c', relative));
    }
    std::string start_up_preview() const
    {
        auto const& held = main->ImageStartUp.Picture.Image();
        return { held.begin(), held.end() };
    }

    std::string const built_in = bitmap(6);
    std::string const io_sys = [this] {
        auto const chain = logo::testing::compress_screen(
            std::vector<std::uint8_t>(built_in.begin(), built_in.end()));
        auto const bytes = logo::testing::made_up_io_sys(chain);
        return std::string(bytes.begin(), bytes.end());
    }();
    std::optional<win32::testing::DiskImage> image;
};

TEST_P(BuiltInScreenWindow, TheStartUpPreviewShowsTheScreenBuiltIntoIoSysUntilALogoIsChosenAndAfterTheRestore)
{
    EXPECT_EQ(start_up_preview(), built_in.substr(14));
    ASSERT_NE(main->ImageStartUp.Picture.Pixels(), nullptr);
    EXPECT_EQ(main->ImageStartUp.Picture.Pixels()->width, 320);
    EXPECT_FALSE(c_has("logo.sys")) << "a start-up logo was written for the built-in screen";
    EXPECT_FALSE(c_has("temp/logo.bmp"));
    EXPECT_FALSE(c_has("quorvane/original/logo.sys"));

    double_click(main->ImageStartUp);
    choose_in_pictures("new.bmp");
    click(main->BitBtnOK);
    EXPECT_EQ(c("logo.sys"), drives.chosen);
    EXPECT_EQ(start_up_preview(), drives.chosen.substr(14));

    click(main->ButtonRestore);
    EXPECT_FALSE(c_has("logo.sys")) << "the restore left the added start-up logo";
    EXPECT_EQ(start_up_preview(), built_in.substr(14));
    EXPECT_EQ(c("IO.SYS"), io_sys);
    EXPECT_EQ(c("windows/logow.sys"), drives.shutting);
    if (image) {
        EXPECT_EQ(image->check(), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, BuiltInScreenWindow, ::testing::Values(false, true),
    [](::testing::TestParamInfo<bool> const& param) { return param.param ? "DiskImage" : "Folder"; });

// A logo that is a symbolic link on a folder drive, to a file elsewhere on
// the host, is replaced through the window where the link points: the link
// stays a link, and the file it leads to is the chosen one byte for byte.
TEST_F(MainWindow, ALogoThatIsALinkIsReplacedWhereItPointsAndStaysALink)
{
    std::string const target = drives.base() + "/elsewhere/logow.sys";
    TempDrives::write_file(target, drives.shutting);
    std::string const logo = drives.host_path('c', "windows/logow.sys");
    std::filesystem::remove(logo);
    std::filesystem::create_symlink(target, logo);
    double_click(main->ImageShutting);
    choose_in_pictures("new.bmp");
    click(main->BitBtnOK);
    EXPECT_TRUE(std::filesystem::is_symlink(logo)) << "the link was replaced by a file";
    EXPECT_EQ(std::filesystem::read_symlink(logo), target);
    EXPECT_EQ(TempDrives::read_file(target), drives.chosen);
    EXPECT_EQ(image_of(main->ImageShutting), drives.chosen.substr(14));
    EXPECT_EQ(visible_controls(), IdleControls);
}

// With c: a disk image that belongs to another user and that the group may
// write, where this user sees neither a lease nor the other users'
// processes (as the system-call seam makes it here), the in-use check
// cannot tell whether a machine holds the image: OK refuses, the report
// says why and what to do, the panel stays open and the image is left as it
// was.
TEST_F(MainWindow, OKOnAnImageWhoseUseCannotBeToldIsRefusedWithTheReason)
{
    win32::testing::DiskImage image(drives.base() + "/win98.img", win32::testing::ImageKind::PartitionedFat16, "WIN98");
    image.write_file("LOGO.SYS", drives.start_up);
    image.write_file("WINDOWS/LOGOW.SYS", drives.shutting);
    image.write_file("WINDOWS/LOGOS.SYS", drives.off);
    TempDrives::write_file(drives.host_path('d', "home/logo.dat"), "");
    TempDrives::write_file(drives.host_path('d', "home/new.bmp"), drives.chosen);
    exit_and_start_again("d:\\home", image.path());
    ASSERT_EQ(image_of(main->ImageStartUp), drives.start_up.substr(14)) << "the previews are read from the image";
    std::string const before = image.bytes();

    struct stat image_info {};
    ASSERT_EQ(::stat(image.path().c_str(), &image_info), 0);
    win32::ScopedSysCalls calls;
    calls->fcntl = [fcntl = calls->fcntl](int fd, int command, int argument) {
        if (command == F_SETLEASE && argument != F_UNLCK) {
            errno = EACCES;
            return -1;
        }
        return fcntl(fd, command, argument);
    };
    calls->openat = [openat = calls->openat](int dir_fd, char const* name, int flags, mode_t mode) {
        if (std::strcmp(name, "fd") == 0) {
            errno = EACCES;
            return -1;
        }
        return openat(dir_fd, name, flags, mode);
    };
    calls->fstat = [fstat = calls->fstat, image_info](int fd, struct stat* result) {
        int const answer = fstat(fd, result);
        if (answer == 0 && result->st_ino == image_info.st_ino && result->st_dev == image_info.st_dev) {
            result->st_mode = (result->st_mode & ~mode_t { 07777 }) | 0664;
            result->st_uid = ::geteuid() + 4242;
        }
        return answer;
    };

    double_click(main->ImageStartUp);
    click_line(main->FileListBox1, "new.bmp");
    Report report;
    std::string detail;
    {
        auto inside = std::make_unique<InsideModal>([&](Fl_Window& modal) {
            auto* box = dynamic_cast<vcl::TReportBox*>(&modal);
            ASSERT_NE(box, nullptr) << "the modal window is not a report box";
            ++report.shown;
            report.text = box->Text();
            detail = box->Detail();
            press_key(*box, FL_Enter);
        });
        click(main->BitBtnOK);
    }
    EXPECT_EQ(report.shown, 1);
    EXPECT_EQ(report.text, "Cannot create file c:\\logo.sys.");
    EXPECT_NE(detail.find("may be in use, and Quorvane cannot tell"), std::string::npos) << detail;
    EXPECT_NE(detail.find("Run Quorvane as the image's owner"), std::string::npos) << detail;
    EXPECT_EQ(visible_controls(), ChoosingControls);
    EXPECT_EQ(marks(), "S");
    EXPECT_TRUE(image.bytes() == before) << "the image changed";
    EXPECT_EQ(image_of(main->ImageStartUp), drives.start_up.substr(14)) << "the preview shows what the logo holds";
}


// c: is a disk image, raw or qcow2, and the home folder is on d:. While the
// program runs, the user copies another machine's disk over the image (cp
// keeps the file, mv puts another in its place), then presses "Restore
// Back-Ups" or replaces a logo: the drive c: now is keeps its own logos or
// gets its own backup first, and the first drive's backup stays as it was.
struct Replacement {
    bool qcow2;
    bool moved;
    bool restore;
};

class ReplacedImageWindow : public MainWindow, public ::testing::WithParamInterface<Replacement> {
protected:
    void SetUp() override
    {
        if (GetParam().qcow2) {
            if (std::string const why = win32::testing::why_no_fuse(); !why.empty())
                GTEST_SKIP() << "FUSE cannot be used here: " << why;
        }
        TempDrives::write_file(drives.host_path('d', "quorvane/logo.dat"), "");
        first_raw.emplace(drives.base() + "/first.img", win32::testing::ImageKind::PartitionedFat16, "WIN98");
        make_disk(*first_raw, "1A2B3C4D", { drives.start_up, drives.shutting, drives.off });
        second_raw.emplace(*first_raw, drives.base() + "/second.img");
        make_disk(*second_raw, "5E6F7A8B", second_logos);
        std::string const ending = GetParam().qcow2 ? ".qcow2" : ".img";
        c_path = drives.base() + "/c" + ending;
        replacement_path = drives.base() + "/other" + ending;
        if (GetParam().qcow2) {
            win32::testing::make_container(*first_raw, c_path, win32::testing::ContainerKind::Qcow2);
            win32::testing::make_container(*second_raw, replacement_path, win32::testing::ContainerKind::Qcow2);
        } else {
            std::filesystem::copy_file(first_raw->path(), c_path);
            std::filesystem::copy_file(second_raw->path(), replacement_path);
        }
        win32::use_drive_map({ { 'c', c_path }, { 'd', drives.root('d') }, { 'm', drives.root('m') } });
        win32::reset_current_directories();
        start("d:\\quorvane");
    }

    static void make_disk(win32::testing::DiskImage const& disk, std::string const& serial,
        std::vector<std::string> const& logos)
    {
        std::string output;
        EXPECT_EQ(win32::testing::run_program(
                      { "mlabel", "-i", disk.path() + "@@" + std::to_string(disk.offset()), "-N", serial, "::WIN98" },
                      &output),
            0)
            << output;
        char const* const files[] = { "logo.sys", "windows/logow.sys", "windows/logos.sys" };
        for (int i = 0; i < 3; ++i)
            disk.write_file(files[i], logos[i]);
        disk.write_file("pictures/new.bmp", bitmap(4));
    }

    // The logos of c: as the image file now holds them, read with mtools
    // (through qemu-img for a qcow2).
    std::vector<std::string> logos_of_c() const
    {
        std::optional<win32::testing::DiskImage> raw;
        if (GetParam().qcow2)
            raw.emplace(win32::testing::converted(
                c_path, win32::testing::ContainerKind::Qcow2, *first_raw, drives.base() + "/back.img"));
        else
            raw.emplace(win32::testing::DiskImage::seen_at(*first_raw, c_path));
        return { raw->read_file("logo.sys"), raw->read_file("windows/logow.sys"), raw->read_file("windows/logos.sys") };
    }
    std::vector<std::string> backup(std::string const& folder) const
    {
        std::string const at = "quorvane/" + folder + "/";
        return { TempDrives::read_file(drives.host_path('d', at + "logo.sys")),
            TempDrives::read_file(drives.host_path('d', at + "logow.sys")),
            TempDrives::read_file(drives.host_path('d', at + "logos.sys")) };
    }

    std::vector<std::string> const second_logos { bitmap(11), bitmap(12), bitmap(13) };
    std::optional<win32::testing::DiskImage> first_raw;
    std::optional<win32::testing::DiskImage> second_raw;
    std::string c_path;
    std::string replacement_path;
};

TEST_P(ReplacedImageWindow, RestoreAndOKActOnTheDriveCNowIs)
{
    // A logo replaced on the first drive, with its backup made at the start.
    double_click(main->ImageShutting);
    main->DriveComboBox1.take_focus();
    press_key(*main, 'c');
    choose_in_pictures("new.bmp");
    click(main->BitBtnOK);
    ASSERT_EQ(logos_of_c()[1], drives.chosen);
    std::vector<std::string> const first_originals { drives.start_up, drives.shutting, drives.off };
    ASSERT_EQ(backup("original"), first_originals);

    if (GetParam().moved) {
        std::filesystem::rename(replacement_path, c_path);
    } else {
        std::filesystem::copy_file(replacement_path, c_path, std::filesystem::copy_options::overwrite_existing);
    }

    if (GetParam().restore) {
        click(main->ButtonRestore);
        EXPECT_TRUE(logos_of_c() == second_logos) << "another drive's backup was restored";
    } else {
        double_click(main->ImageOff);
        choose_in_pictures("new.bmp");
        click(main->BitBtnOK);
        EXPECT_TRUE(logos_of_c() == (std::vector<std::string> { second_logos[0], second_logos[1], drives.chosen }));
    }
    EXPECT_EQ(visible_controls(), IdleControls) << "a report was left open or the panel stayed";
    EXPECT_TRUE(backup("original WIN98 5E6F-7A8B") == second_logos) << "the second drive has no backup of its own";
    EXPECT_TRUE(backup("original") == first_originals) << "the first drive's backup changed";
    EXPECT_EQ(image_of(main->ImageStartUp), second_logos[0].substr(14)) << "the preview is not of the drive c: is";
}

INSTANTIATE_TEST_SUITE_P(Images, ReplacedImageWindow,
    ::testing::Values(Replacement { false, false, true }, Replacement { false, false, false },
        Replacement { false, true, true }, Replacement { false, true, false }, Replacement { true, false, true },
        Replacement { true, false, false }, Replacement { true, true, true }, Replacement { true, true, false }),
    [](::testing::TestParamInfo<Replacement> const& param) {
        return std::string(param.param.qcow2 ? "Qcow2" : "Raw") + (param.param.moved ? "Moved" : "Copied")
            + (param.param.restore ? "ThenRestore" : "ThenOK");
    });

}
