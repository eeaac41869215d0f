// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per folder: the lock, and a later copy raising the
// first one's window.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/SingleInstance.h"
#include "platform/vcl/controls/testing/WindowEvents.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder and plays several running copies of a program within one
// process, each a single-instance object. A copy learns from First whether it holds its folder's
// lock; one that does not can call RaiseFirst to have the holder's window brought forward through
// the X display. The display is opened before the folders are made, and the whole folder is
// removed after each test.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        vcl::testing::open_display();
        // mkdtemp replaces the X characters in place, so it needs a writable string, which then
        // holds the real name.
        std::string pattern = (fs::temp_directory_path() / "instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directory(folder / "home");
        fs::create_directory(folder / "other");
        fs::create_directory_symlink(folder / "home", folder / "link");
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(char const* name) const { return (folder / name).string(); }

    fs::path folder;
};

struct MainForm : vcl::TForm {
    MainForm()
        : TForm(200, 100, "Main")
    {
        // Closes the form as FLTK's current group; otherwise a window constructed later, such as
        // the cover below, would become its child.
        end();
    }
};

// The top-level windows of the display, bottom first.
std::vector<Window> stacking_order()
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(fl_display, DefaultRootWindow(fl_display), &root, &parent, &children, &count);
    // Copied so that Xlib's array can be freed. With no windows the result is empty, so callers
    // that use back() must have shown one first.
    std::vector<Window> order(children, children + count);
    if (children)
        XFree(children);
    return order;
}

TEST_F(SingleInstance, OneCopyPerFolderWhateverItsPathAndAgainOnceTheFirstEnds)
{
    // Held by pointer so that the lock can be given up in mid-test by reset.
    auto first = std::make_unique<vcl::TSingleInstance>("test", path("home"));
    EXPECT_TRUE(first->First());
    struct Case {
        char const* folder;
        bool first;
    } const cases[] = { { "home", false }, { "link", false }, { "other", true } };
    for (Case const& c : cases) {
        // Destroyed at the end of each pass, so a lock won on "other" does not outlast its case.
        vcl::TSingleInstance later("test", path(c.folder));
        EXPECT_EQ(later.First(), c.first) << c.folder;
    }
    vcl::TSingleInstance other_program("other-test", path("home"));
    EXPECT_FALSE(other_program.First()) << "the lock is the folder's, whatever the program";
    first.reset();
    vcl::TSingleInstance after("test", path("home"));
    EXPECT_TRUE(after.First());
}

TEST_F(SingleInstance, LaterCopyBringsTheFirstCopysWindowToTheFront)
{
    vcl::TApplication application;
    MainForm* main = nullptr;
    application.CreateForm(main);
    vcl::TSingleInstance first("test", path("home"));
    ASSERT_TRUE(first.First());
    main->Show();
    Fl_Window cover(0, 0, 400, 300, "In front");
    cover.show();
    vcl::testing::settle();
    XSync(fl_display, False);
    // The cover must be on top to begin with, or the last check could pass with nothing raised.
    // The comparison needs the windows to be direct children of the root, not wrapped in a window
    // manager's frames.
    ASSERT_EQ(stacking_order().back(), fl_xid(&cover));

    vcl::TSingleInstance later("test", path("home"));
    ASSERT_FALSE(later.First());
    EXPECT_TRUE(later.RaiseFirst());
    // The raise may reach the server only after RaiseFirst has returned, so it is polled for up to
    // 5 seconds, with FLTK handling events in between.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stacking_order().back() != fl_xid(main) && std::chrono::steady_clock::now() < deadline)
        Fl::wait(0.01);
    EXPECT_EQ(stacking_order().back(), fl_xid(main)) << "the main window was not raised";
}

TEST_F(SingleInstance, NoAnswerWhenTheFirstCopyHasNoSelectionOnThisDisplay)
{
    // A lock held by a process that is not on this display: no selection owner.
    int const held = ::open(path("home").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // flock belongs to the open descriptor, so it conflicts even within this process. LOCK_NB
    // makes a failure show at once instead of blocking the test.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    vcl::TSingleInstance later("test", path("home"));
    EXPECT_FALSE(later.First());
    EXPECT_FALSE(later.RaiseFirst(0.2));
    ::close(held);
}

}
