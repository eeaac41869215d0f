// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in its two modes, driven by FLTK events as a user would
// drive it, on a temporary drive map: the logos on c:, the home folder
// c:\quorvane, bitmaps to choose from in c:\pictures and on d:, and m:, a
// drive with no medium. Then the same window on a machine with no start-up
// logo, whose start-up screen is built into a made-up c:\io.sys, with c: a
// folder and a FAT disk image.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/ReportBox.h"
#include "platform/vcl/controls/testing/WindowEvents.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/vcl/graphics/testing/MadeUpIoSys.h"
#include "platform/vcl/graphics/testing/ScreenCompressor.h"
#include "platform/win32/DriveMap.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "ui/Unit1.h"
#include "ui/UnitAbout.h"
#include "ui/UnitHelp.h"

#include <FL/Fl.H>

#include <sys/stat.h>
#include <unistd.h>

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
    void SetUp() override
    {
        vcl::testing::open_display();
        ASSERT_TRUE(SetCurrentDirectoryA("c:\\quorvane")) << "error=" << GetLastError();
        application = std::make_unique<vcl::TApplication>();
        application->CreateForm(ui::FormMain);
        application->CreateForm(ui::FormAbout);
        application->CreateForm(ui::FormHelp);
        main = ui::FormMain;
        application->ShowMainForm();
        vcl::testing::settle();
    }
    void TearDown() override { application.reset(); }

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

TEST_F(MainWindow, FocusLeavesTheHiddenRestoreButtonForTheFormItself)
{
    double_click(main->ImageShutting);
    // The window comes to the front again (as when the user returns from
    // another program): no control of the panel has taken the focus.
    main->take_focus();
    EXPECT_EQ(Fl::focus(), main);
    press_key(*main, FL_Tab);
    EXPECT_EQ(Fl::focus(), &main->DriveComboBox1);
    press_key(*main, FL_Tab);
    EXPECT_EQ(Fl::focus(), &main->DirectoryListBox1);
    press_key(*main, FL_Tab);
    EXPECT_EQ(Fl::focus(), &main->FileListBox1);
    press_key(*main, FL_Tab);
    EXPECT_EQ(Fl::focus(), &main->BitBtnOK);
    press_key(*main, FL_Tab);
    EXPECT_EQ(Fl::focus(), &main->BitBtnCancel);
}

TEST_F(MainWindow, EnterAndEscInBothModes)
{
    // Idle: Esc does nothing; Enter presses the focused restore button.
    TempDrives::write_file(drives.host_path('c', "logo.sys"), drives.other);
    press_key(*main, FL_Escape);
    EXPECT_TRUE(main->shown());
    EXPECT_EQ(visible_controls(), IdleControls);
    EXPECT_EQ(drives.c("logo.sys"), drives.other);
    press_key(*main, FL_Enter);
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
    click(main->ButtonRestore);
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
        auto const chain = vcl::testing::compress_screen(
            std::vector<std::uint8_t>(built_in.begin(), built_in.end()));
        auto const bytes = vcl::testing::made_up_io_sys(chain);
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

}
