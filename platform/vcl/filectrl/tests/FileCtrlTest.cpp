// SPDX-License-Identifier: GPL-3.0-or-later
// The file controls on a temporary drive map, in a real window, driven by
// real FLTK events where the user would act.
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/testing/WindowEvents.h"
#include "platform/vcl/filectrl/DirectoryListBox.h"
#include "platform/vcl/filectrl/DriveComboBox.h"
#include "platform/vcl/filectrl/FileListBox.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <string>
#include <vector>

namespace {

using win32::TempDrives;

std::string current_directory()
{
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

std::string joined(std::vector<std::string> const& lines)
{
    std::string out;
    for (std::string const& line : lines)
        out += "\"" + line + "\" ";
    return out;
}

// The chooser panel's three controls and its OK button, at the main
// window's places and settings, in a form that is shown, as the program
// makes them.
struct ChooserWindow {
    std::unique_ptr<vcl::TForm> window;
    vcl::TDriveComboBox* drives;
    vcl::TDirectoryListBox* directories;
    vcl::TFileListBox* files;
    vcl::TButton* ok;
    int drive_changes = 0;
    int directory_changes = 0;
    int ok_clicks = 0;

    ChooserWindow()
    {
        vcl::testing::open_display();
        vcl::InstallApplicationFonts();
        vcl::InstallWindowsLook();
        window = std::make_unique<vcl::TForm>(528, 384, "file controls");
        drives = new vcl::TDriveComboBox(96, 16, 177, 19);
        directories = new vcl::TDirectoryListBox(96, 32, 177, 121);
        directories->ItemHeight = 16;
        files = new vcl::TFileListBox(272, 16, 169, 137);
        files->ItemHeight = 13;
        files->Mask = "*.bmp";
        ok = new vcl::TButton(448, 48, 73, 33, "OK");
        ok->OnClick = [this] { ++ok_clicks; };
        window->end();
        // The program's own links between them.
        drives->OnChange = [this] {
            ++drive_changes;
            directories->SetDrive(drives->Drive());
        };
        directories->OnChange = [this] {
            ++directory_changes;
            files->SetFileName(directories->Directory());
        };
        window->show();
        vcl::testing::settle();
    }

    ~ChooserWindow()
    {
        window->hide();
        vcl::testing::settle();
    }

    // A left click at a point of a window; a double-click is a click and
    // then one that FLTK counts as the second.
    void click(int x, int y, bool double_click = false, Fl_Window* target = nullptr)
    {
        vcl::testing::click_at(target ? *target : *window, x, y, double_click);
        vcl::testing::settle();
    }

    void press(int key)
    {
        vcl::testing::press_key(*window, key);
        vcl::testing::settle();
    }

    // The middle of a line of a list box, in window coordinates.
    static int line_y(vcl::FileCtrlListBox const& list, int line)
    {
        return list.y() + 2 + line * list.ItemHeight + list.ItemHeight / 2;
    }
};

// c: holds folders (one hidden, one named like a bitmap) and files of every
// kind the file list must tell apart; d: is a second drive with a folder.
struct Drives : TempDrives {
    Drives()
        : TempDrives({ 'c', 'd', 'm' })
    {
        write_file(host_path('c', ".windows-label"), "SYSTEM\n");
        write_file(host_path('c', "logo2.bmp"), "b");
        write_file(host_path('c', "autoexec.bat"), "b");
        make_folder(host_path('c', "Windows"));
        make_folder(host_path('c', "pictures/x.bmp"));
        make_folder(host_path('c', "pictures/Old"));
        make_folder(host_path('c', "pictures/new"));
        make_folder(host_path('c', "pictures/.thumbnails"));
        write_file(host_path('c', "pictures/picture.BMP"), "b");
        write_file(host_path('c', "pictures/Zebra.bmp"), "b");
        write_file(host_path('c', "pictures/apple.bmp"), "b");
        write_file(host_path('c', "pictures/.hidden.bmp"), "b");
        write_file(host_path('c', "pictures/notes.txt"), "b");
        write_file(host_path('c', "pictures/caf\xC3\xA9.bmp"), "b"); // café on the host, in UTF-8
        make_folder(host_path('d', "games"));
        // m: is mapped to a folder that is not there: a drive with no medium.
        std::filesystem::remove_all(root('m'));
    }
};

TEST(FileControls, ListTheDirectoryTreeAndTheMatchingFiles)
{
    struct Case {
        std::string directory;
        std::vector<std::string> tree;
        int tree_index;
        std::vector<std::string> files;
    };
    std::vector<Case> const cases = {
        { "c:\\", { "c:\\", "pictures", "Windows" }, 0, { "logo2.bmp" } },
        { "c:\\PICTURES", // shown as the directory was named, as on Windows
            { "c:\\", "PICTURES", "new", "Old", "x.bmp" },
            1,
            { "apple.bmp", "caf\xC3\xA9.bmp", "picture.BMP", "Zebra.bmp" } },
        { "c:\\pictures\\x.bmp", { "c:\\", "pictures", "x.bmp" }, 2, {} },
    };
    for (Case const& c : cases) {
        Drives drives;
        ASSERT_TRUE(SetCurrentDirectoryA(c.directory.c_str())) << c.directory << " error=" << GetLastError();
        ChooserWindow form;
        EXPECT_EQ(form.directories->Items(), c.tree) << c.directory << ": got " << joined(form.directories->Items());
        EXPECT_EQ(form.directories->ItemIndex(), c.tree_index) << c.directory;
        EXPECT_EQ(form.files->Items(), c.files) << c.directory << ": got " << joined(form.files->Items());
        EXPECT_EQ(form.files->ItemIndex(), -1) << c.directory << ": a file is selected at first";
        EXPECT_EQ(form.files->Directory(), current_directory()) << c.directory;
    }
}

// A drive that is a FAT disk image is a fixed drive with its volume label,
// browsed as a folder drive is: the folders of the image in the tree, its
// bitmaps in the file list, the chosen file's full path.
TEST(FileControls, BrowseADiskImageAsAFixedDriveWithItsLabel)
{
    TempDrives drives({ 'd' });
    win32::testing::DiskImage const image(drives.base() + "/win98.img", win32::testing::ImageKind::PartitionedFat16, "WIN98");
    image.write_file("windows/logow.sys", "b");
    image.write_file("Pictures/Rings.bmp", "b");
    image.write_file("Pictures/apple.BMP", "b");
    image.write_file("Pictures/notes.txt", "b");
    image.make_folder("Pictures/Old");
    win32::use_drive_map({ { 'c', image.path() }, { 'd', drives.root('d') } });
    win32::reset_current_directories();
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\pictures")) << "error=" << GetLastError();

    ChooserWindow form;
    EXPECT_EQ(form.drives->Items(), (std::vector<std::string> { "c: [win98]", "d:" })) << "got " << joined(form.drives->Items());
    EXPECT_EQ(form.directories->Items(), (std::vector<std::string> { "c:\\", "pictures", "Old" }))
        << "got " << joined(form.directories->Items());
    EXPECT_EQ(form.files->Items(), (std::vector<std::string> { "apple.BMP", "Rings.bmp" })) << "got " << joined(form.files->Items());
    form.click(form.files->x() + 20, ChooserWindow::line_y(*form.files, 1));
    EXPECT_EQ(form.files->FileName(), "c:\\pictures\\Rings.bmp");
}

TEST(FileControls, GiveTheChosenFilesFullPathInTheCodePage)
{
    struct Case {
        std::string directory;
        int selected; // -1: none
        std::string file_name;
    };
    std::vector<Case> const cases = {
        { "c:\\", 0, "c:\\logo2.bmp" },
        { "c:\\pictures", 2, "c:\\pictures\\picture.BMP" },
        { "c:\\pictures", 1, "c:\\pictures\\caf\xE9.bmp" }, // é as the code page's byte 0xE9
        { "c:\\pictures", -1, "" },
    };
    for (Case const& c : cases) {
        Drives drives;
        ASSERT_TRUE(SetCurrentDirectoryA(c.directory.c_str())) << c.directory << " error=" << GetLastError();
        ChooserWindow form;
        if (c.selected >= 0)
            form.click(form.files->x() + 20, ChooserWindow::line_y(*form.files, c.selected));
        EXPECT_EQ(form.files->ItemIndex(), c.selected) << c.directory;
        EXPECT_EQ(form.files->FileName(), c.file_name) << c.directory << " line " << c.selected;
    }
}

TEST(FileControls, OpenFoldersByDoubleClickAndEnterIntoTheCurrentDirectory)
{
    Drives drives;
    ChooserWindow form;
    ASSERT_EQ(form.directories->Directory(), "c:\\");

    struct Step {
        char const* what;
        std::function<void()> act;
        std::string directory; // of both lists and the process
        int changes; // directory change events so far
    };
    int const x = form.directories->x() + 40;
    std::vector<Step> const steps = {
        { "a single click on pictures", [&] { form.click(x, ChooserWindow::line_y(*form.directories, 1)); }, "c:\\",
            0 },
        { "a double-click on pictures", [&] { form.click(x, ChooserWindow::line_y(*form.directories, 1), true); },
            "c:\\pictures", 1 },
        // pictures' subfolders: new, Old, x.bmp under c:\ and pictures.
        { "Down twice and Enter", [&] { form.press(FL_Down); form.press(FL_Down); form.press(FL_Enter); },
            "c:\\pictures\\Old", 2 },
        { "typing w (no such line) and Enter", [&] { form.press('w'); form.press(FL_Enter); },
            "c:\\pictures\\Old", 2 },
        { "a double-click on the root", [&] { form.click(x, ChooserWindow::line_y(*form.directories, 0), true); },
            "c:\\", 3 },
        // With a default button, as the program's panel has, Enter presses it.
        { "Down and Enter in a form with a default button",
            [&] {
                form.window->DefaultButton = form.ok;
                form.press(FL_Down);
                form.press(FL_Enter);
            },
            "c:\\", 3 },
    };
    for (Step const& step : steps) {
        step.act();
        EXPECT_EQ(form.directories->Directory(), step.directory) << step.what;
        EXPECT_EQ(current_directory(), step.directory) << step.what;
        EXPECT_EQ(form.files->Directory(), step.directory) << step.what;
        EXPECT_EQ(form.directory_changes, step.changes) << step.what;
        EXPECT_EQ(Fl::focus(), form.directories) << step.what;
    }
    EXPECT_EQ(form.ok_clicks, 1);
}

TEST(FileControls, TakeTheFocusInCreationOrderAndFindLinesByTheirFirstLetter)
{
    Drives drives;
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\pictures"));
    ChooserWindow form;
    form.drives->take_focus();

    struct Step {
        int key;
        Fl_Widget* focus;
        std::string file_name;
    };
    std::vector<Step> const steps = {
        { FL_Tab, form.directories, "" },
        { FL_Tab, form.files, "" },
        { 'p', form.files, "c:\\pictures\\picture.BMP" },
        { 'A', form.files, "c:\\pictures\\apple.bmp" },
        { FL_Down, form.files, "c:\\pictures\\caf\xE9.bmp" },
        { FL_End, form.files, "c:\\pictures\\Zebra.bmp" },
        { FL_Down, form.files, "c:\\pictures\\Zebra.bmp" }, // the last line stays, the focus too
        { FL_Tab, form.ok, "c:\\pictures\\Zebra.bmp" },
    };
    for (Step const& step : steps) {
        form.press(step.key);
        EXPECT_EQ(Fl::focus(), step.focus) << "key " << step.key;
        EXPECT_EQ(form.files->FileName(), step.file_name) << "key " << step.key;
    }
    EXPECT_EQ(form.drives->Drive(), 'c') << "Tab changed the drive";
}

TEST(FileControls, SetDriveMovesToTheDrivesDirectoryOrRaisesAndKeepsIt)
{
    Drives drives;
    ASSERT_TRUE(SetCurrentDirectoryA("d:\\games"));
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\pictures"));
    ChooserWindow form;

    struct Case {
        char letter;
        std::string directory;
        unsigned error; // 0: none raised
        int changes;
    };
    std::vector<Case> const cases = {
        { 'C', "c:\\pictures", 0, 0 }, // the same drive, in the other case
        { 'd', "d:\\games", 0, 1 }, // d:'s own current directory
        { 'm', "d:\\games", ERROR_NOT_READY, 1 }, // no medium: kept
        { 'c', "c:\\pictures", 0, 2 },
        { 'q', "c:\\pictures", ERROR_PATH_NOT_FOUND, 2 }, // not mapped
    };
    for (Case const& c : cases) {
        unsigned raised = 0;
        try {
            form.directories->SetDrive(c.letter);
        } catch (rtl::EInOutError const& error) {
            raised = error.ErrorCode();
        }
        EXPECT_EQ(raised, c.error) << c.letter << ":";
        EXPECT_EQ(form.directories->Directory(), c.directory) << c.letter << ": error=" << raised;
        EXPECT_EQ(current_directory(), c.directory) << c.letter << ": error=" << raised;
        EXPECT_EQ(form.files->Directory(), c.directory) << c.letter << ":";
        EXPECT_EQ(form.directory_changes, c.changes) << c.letter << ":";
    }
}

TEST(FileControls, DriveBoxListsTheDrivesAndMovesTheListsWhenTheUserPicks)
{
    Drives drives;
    drives.write_file(drives.host_path('d', ".windows-label"), "Caf\xC3\xA9\n");
    ASSERT_TRUE(SetCurrentDirectoryA("d:\\"));
    ChooserWindow form;
    EXPECT_EQ(form.drives->Items(), (std::vector<std::string> { "c: [system]", "d: [caf\xC3\xA9]", "m:" }))
        << "got " << joined(form.drives->Items());
    EXPECT_EQ(form.drives->Drive(), 'd');

    // Up picks c:, whose current directory is its root.
    form.click(form.drives->x() + 20, form.drives->y() + 8);
    ASSERT_TRUE(form.drives->DroppedDown());
    Fl_Window* const list = Fl::grab();
    ASSERT_NE(list, nullptr);
    form.click(20, 16 + 8, false, list); // the second line: d:, the drive it already is
    EXPECT_FALSE(form.drives->DroppedDown());
    EXPECT_EQ(form.drive_changes, 0);

    struct Step {
        char const* what;
        std::function<void()> act;
        char drive;
        std::string directory;
        unsigned error;
        int changes;
    };
    std::vector<Step> const steps = {
        { "Up", [&] { form.press(FL_Up); }, 'c', "c:\\", 0, 1 },
        { "typing m", [&] { form.press('m'); }, 'm', "c:\\", ERROR_NOT_READY, 2 },
        { "picking d: from the list",
            [&] {
                form.click(form.drives->x() + 170, form.drives->y() + 8);
                form.click(20, 16 + 8, false, Fl::grab());
            },
            'd', "d:\\", 0, 3 },
    };
    for (Step const& step : steps) {
        unsigned raised = 0;
        try {
            step.act();
        } catch (rtl::EInOutError const& error) {
            // With no application to show it, the error comes back to the event's sender.
            raised = error.ErrorCode();
        }
        EXPECT_EQ(raised, step.error) << step.what;
        EXPECT_EQ(form.drives->Drive(), step.drive) << step.what;
        EXPECT_EQ(form.directories->Directory(), step.directory) << step.what << " error=" << raised;
        EXPECT_EQ(form.files->Directory(), step.directory) << step.what;
        EXPECT_EQ(form.drive_changes, step.changes) << step.what;
    }
}

TEST(FileControls, FileListReadsOnlyWhenItsDirectoryChangesAndKeepsItsSelection)
{
    Drives drives;
    ChooserWindow form;
    form.files->SetFileName("c:\\pictures");
    EXPECT_EQ(current_directory(), "c:\\pictures");
    EXPECT_EQ(form.files->Mask, "*.bmp");
    form.click(form.files->x() + 20, ChooserWindow::line_y(*form.files, 3));
    ASSERT_EQ(form.files->FileName(), "c:\\pictures\\Zebra.bmp");

    drives.write_file(drives.host_path('c', "pictures/banana.bmp"), "b");
    form.files->hide();
    Fl::check();
    form.files->show();
    form.files->SetFileName("c:\\PICTURES\\");
    Fl::check();
    // The same directory in another spelling: named anew, not read again.
    EXPECT_EQ(form.files->FileName(), "c:\\PICTURES\\Zebra.bmp") << "got " << joined(form.files->Items());
    EXPECT_EQ(form.files->Items().size(), 4u) << "read again for the same directory";

    form.files->SetFileName("c:\\");
    form.files->SetFileName("c:\\pictures");
    EXPECT_EQ(form.files->Items().size(), 5u) << "got " << joined(form.files->Items());
    EXPECT_EQ(form.files->FileName(), "") << "a selection survived a new directory";

    try {
        form.files->SetFileName("c:\\gone");
        ADD_FAILURE() << "a missing directory raised nothing";
    } catch (rtl::EInOutError const& error) {
        EXPECT_EQ(error.ErrorCode(), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(form.files->Directory(), "c:\\pictures");
}

// Controls made hidden, as the chooser's are, read no folder and no drive
// until they are first drawn or asked for; they then show their first
// directory and the drives as they are.
TEST(FileControls, HiddenListsReadNothingUntilNeeded)
{
    Drives drives;
    SetCurrentDirectoryA("c:\\pictures");
    vcl::testing::open_display();
    vcl::TForm window(528, 384, "hidden lists");
    int folders_read = 0;
    int files_opened = 0;
    vcl::TDriveComboBox* drive_box = nullptr;
    vcl::TDirectoryListBox* directories = nullptr;
    vcl::TFileListBox* files = nullptr;
    {
        win32::ScopedSysCalls calls;
        calls->opendir = [&folders_read, real = calls->opendir](char const* path) {
            ++folders_read;
            return real(path);
        };
        calls->open = [&files_opened, real = calls->open](char const* path, int flags, mode_t mode) {
            ++files_opened;
            return real(path, flags, mode);
        };
        drive_box = new vcl::TDriveComboBox(96, 16, 177, 19);
        drive_box->hide();
        directories = new vcl::TDirectoryListBox(96, 32, 177, 121);
        files = new vcl::TFileListBox(272, 16, 169, 137);
        directories->hide();
        files->hide();
        window.end();
        window.show();
        vcl::testing::settle();
        EXPECT_EQ(folders_read, 0);
        EXPECT_EQ(files_opened, 0);
        EXPECT_EQ(drive_box->Drive(), 'c');
        EXPECT_EQ(directories->ItemIndex(), 1);
        EXPECT_EQ(files->FileName(), "");
    }
    drives.write_file(drives.host_path('c', "pictures/banana.bmp"), "b");
    drives.write_file(drives.host_path('d', ".windows-label"), "GAMES\n");
    SetCurrentDirectoryA("c:\\");
    drive_box->show();
    directories->show();
    files->show();
    vcl::testing::settle();
    EXPECT_EQ(joined(directories->Items()), "\"c:\\\" \"pictures\" \"new\" \"Old\" \"x.bmp\" ");
    EXPECT_EQ(directories->ItemIndex(), 1);
    EXPECT_EQ(joined(files->Items()), "\"apple.bmp\" \"banana.bmp\" \"caf\xC3\xA9.bmp\" \"picture.BMP\" \"Zebra.bmp\" ");
    EXPECT_EQ(files->Directory(), "c:\\pictures");
    std::vector<std::string> const captions = drive_box->Items();
    ASSERT_EQ(captions.size(), 3u) << joined(captions);
    EXPECT_EQ(captions[1], "d: [games]") << joined(captions);
    window.hide();
    vcl::testing::settle();
}

// The directory list and the file list opening one folder read it once
// between them while it stays as it was; a file that appears in it between
// the directory list's reading and the file list's shows in the file list.
TEST(FileControls, OpeningAFolderReadsItOnceAndShowsAChangeAtOnce)
{
    Drives drives;
    std::string const pictures = drives.host_path('c', "pictures");
    // Old enough that a change is sure to give the folder other times.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    struct stat info {};
    ASSERT_EQ(stat(pictures.c_str(), &info), 0);
    if (info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    ChooserWindow form;
    int pictures_read = 0;
    {
        win32::ScopedSysCalls calls;
        calls->opendir = [&pictures_read, pictures, real = calls->opendir](char const* path) {
            pictures_read += path == pictures ? 1 : 0;
            return real(path);
        };
        form.directories->SetDirectory("c:\\pictures");
        EXPECT_EQ(joined(form.directories->Items()), "\"c:\\\" \"pictures\" \"new\" \"Old\" \"x.bmp\" ");
        EXPECT_EQ(joined(form.files->Items()), "\"apple.bmp\" \"caf\xC3\xA9.bmp\" \"picture.BMP\" \"Zebra.bmp\" ");
        EXPECT_EQ(pictures_read, 1);

        form.directories->SetDirectory("c:\\");
        form.directories->OnChange = [&] {
            drives.write_file(drives.host_path('c', "pictures/banana.bmp"), "b");
            form.files->SetFileName(form.directories->Directory());
        };
        pictures_read = 0;
        form.directories->SetDirectory("c:\\pictures");
        EXPECT_EQ(joined(form.files->Items()),
            "\"apple.bmp\" \"banana.bmp\" \"caf\xC3\xA9.bmp\" \"picture.BMP\" \"Zebra.bmp\" ");
        EXPECT_EQ(pictures_read, 2) << "a changed folder was not read again";
    }
}

}
