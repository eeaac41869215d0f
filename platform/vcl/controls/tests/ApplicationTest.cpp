// SPDX-License-Identifier: GPL-3.0-or-later
// The application: its forms, their activation and closing, the message
// loop, and the single error report.
#include <gtest/gtest.h>

#include <functional>
#include <new> // before X11, whose macros it would trip over

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/ReportBox.h"
#include "platform/vcl/controls/testing/WindowEvents.h"

#include <FL/Fl.H>

#include <string>

namespace {

using vcl::testing::InsideModal;
using vcl::testing::press_key;

// The tests drive a TApplication and two small forms with simulated input and check what the user
// would see. Errors, thrown in a handler or passed straight to HandleException, must end up in a
// modal report box. That box runs a loop of its own, so a test prepares an InsideModal before the
// step that opens it; the InsideModal reads the box and sends the key that ends the loop. The
// fixture gives each of its tests a fresh application, while the lifetime tests at the end do
// without it to watch the application's start and end.
struct MainForm : vcl::TForm {
    vcl::TButton Button1 { 8, 8, 75, 23, "Button" };
    int activations = 0;
    int closes = 0;
    int clicks = 0;
    bool close_fails = false;
    MainForm()
        : TForm(200, 100, "Main")
    {
        // An FLTK group takes in the widgets created while it is open, so Button1, built after the
        // base class, becomes a child of the form. Closing the group here keeps widgets made later
        // out of it.
        end();
        OnActivate = [this] { ++activations; };
        // The count goes up before the throw, so a close that fails is counted as well.
        OnClose = [this] {
            ++closes;
            if (close_fails)
                throw rtl::EInOutError(5);
        };
        Button1.OnClick = [this] { ++clicks; };
    }
};

// Enter presses the default button, whose click closes the form. Tests rely on this to end
// ShowModal() with a single key.
struct OtherForm : vcl::TForm {
    vcl::TButton OK { 8, 8, 75, 23, "OK" };
    OtherForm()
        : TForm(120, 60, "Other")
    {
        end();
        DefaultButton = &OK;
        OK.OnClick = [this] { Close(); };
    }
};

class Application : public ::testing::Test {
protected:
    // GoogleTest builds the fixture, its application included, before it calls SetUp, so the
    // application's constructor runs ahead of this call.
    void SetUp() override { vcl::testing::open_display(); }
    vcl::TApplication application;
};

// The report box of the next error, as shown; dismissed with `key`.
struct Report {
    // Stays false unless the box really came up, which tells a missing report from one with empty
    // fields.
    bool shown = false;
    bool ok_focused = false;
    std::string caption;
    std::string text;
    std::vector<std::string> detail;
    int width = 0;
    // The lower edge of OK in the box's own coordinates, to be compared with `height`.
    int button_bottom = 0;
    int height = 0;
};
// Call it before the step that raises the error, and keep both the result and `report` alive until
// that step returns: the action writes through a reference to `report`.
std::unique_ptr<InsideModal> dismiss_next_report(Report& report, int key = FL_Enter)
{
    return std::make_unique<InsideModal>([&report, key](Fl_Window& modal) {
        auto* box = dynamic_cast<vcl::TReportBox*>(&modal);
        // A failed assertion leaves only this lambda, so no key is sent to a window of another
        // kind.
        ASSERT_NE(box, nullptr) << "the modal window is not a report box";
        report.shown = true;
        report.caption = box->label();
        report.text = box->Text();
        report.detail = box->DetailLines();
        report.width = box->w();
        report.button_bottom = box->OKButton().y() + box->OKButton().h();
        report.height = box->h();
        report.ok_focused = Fl::focus() == &box->OKButton();
        // The key comes last because it closes the box: text, sizes and focus have to be copied
        // while it is still up.
        press_key(*box, key);
    });
}

TEST_F(Application, TitleIsTheExecutablesName)
{
    // Holds only while the test program is built under this name.
    EXPECT_EQ(application.Title, "controls_window_test");
}

TEST_F(Application, ReportShowsTheMessageWithAPeriodCaptionedWithTheTitle)
{
    struct Case {
        // Held by value, so each case keeps just the rtl::Exception part of its error. The message
        // must therefore reach the report through the base class alone.
        rtl::Exception error;
        char const* text;
        int dismiss_key;
    };
    // The period is added without a look at the text, so a message that already ends in one shows
    // two.
    Case const cases[] = {
        { rtl::EInOutError(2), "File not found.", FL_Enter },
        { rtl::EFOpenError("C:\\temp\\logo.bmp"), "Cannot open file C:\\temp\\logo.bmp.", FL_Escape },
        { rtl::Exception("Ends with a period."), "Ends with a period..", FL_Enter },
        { rtl::Exception("Caf\xE9"), "Caf\xC3\xA9.", FL_Enter }, // code page to UTF-8
    };
    application.Title = "Logopick";
    for (Case const& c : cases) {
        // A new Report each turn, so that values from the case before cannot satisfy the checks.
        Report report;
        auto inside = dismiss_next_report(report, c.dismiss_key);
        application.HandleException(c.error);
        EXPECT_TRUE(report.shown) << c.text;
        EXPECT_EQ(report.caption, "Logopick");
        EXPECT_EQ(report.text, c.text);
        EXPECT_EQ(Fl::modal(), nullptr) << "the box stays after " << (c.dismiss_key == FL_Escape ? "Esc" : "Enter");
    }
}

// The error's detail (what the file layer said of a drive it could not
// use) is shown below the message, in lines of a message box's width, and
// belongs to that error alone.
TEST_F(Application, ReportShowsWhyADriveFailedBelowTheMessageOnce)
{
    std::string const why = "The disk image /home/user/vms/win98.img is in use: another program (qemu-system-i386, process 4242) holds a lock on it. Shut the virtual machine down first, then try again.";
    Report report;
    {
        auto inside = dismiss_next_report(report);
        application.HandleException(rtl::EFCreateError("c:\\logo.sys", why));
    }
    EXPECT_EQ(report.text, "Cannot create file c:\\logo.sys.");
    ASSERT_GE(report.detail.size(), 2u) << "a long detail is broken into lines";
    std::string joined;
    // Lines are joined with one space, so the result equals `why` only if each break replaced
    // exactly one space and no word was split or lost.
    for (std::string const& line : report.detail)
        joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, why);
    EXPECT_LE(report.width, 520) << "the box grows no wider than a message box";
    EXPECT_LE(report.button_bottom, report.height) << "OK lies inside the box";

    Report next;
    {
        auto inside = dismiss_next_report(next);
        application.HandleException(rtl::EInOutError(2));
    }
    EXPECT_EQ(next.text, "File not found.");
    EXPECT_TRUE(next.detail.empty()) << "the detail was shown again";

    // The details of two failures in one report, one a line, start a line
    // each, never run into each other.
    Report both;
    {
        auto inside = dismiss_next_report(both);
        application.HandleException(rtl::Exception("Two failures", "The first could not be done.\nThe second neither."));
    }
    EXPECT_EQ(both.detail, (std::vector<std::string> { "The first could not be done.", "The second neither." }));
}

TEST_F(Application, ReportBoxHasTheStopSignAndOKAlone)
{
    Report report;
    int buttons = 0;
    InsideModal inside([&](Fl_Window& modal) {
        auto& box = dynamic_cast<vcl::TReportBox&>(modal);
        // Each child that is a TButton adds 1, OK included, so a total of 1 means there is no
        // other button.
        for (int i = 0; i < box.children(); ++i)
            buttons += dynamic_cast<vcl::TButton*>(box.child(i)) != nullptr;
        EXPECT_EQ(box.OKButton().Caption(), "OK");
        EXPECT_EQ(box.DefaultButton, &box.OKButton());
        EXPECT_EQ(Fl::focus(), &box.OKButton()) << "OK does not have the focus";
        vcl::testing::click(box.OKButton());
    });
    application.HandleException(rtl::EInOutError(3));
    EXPECT_TRUE(inside.Ran());
    EXPECT_EQ(buttons, 1);
}

TEST_F(Application, ErrorInAHandlerIsReportedAndTheHandlerDoesNotGoOn)
{
    MainForm* main = nullptr;
    application.CreateForm(main);
    application.ShowMainForm();
    struct Case {
        std::function<void()> raise;
        char const* text;
    };
    Case const cases[] = {
        { [] { throw rtl::EInOutError(5); }, "File access denied." },
        // Memory running out is reported too, instead of ending the run.
        { [] { throw std::bad_alloc(); }, "Out of memory." },
    };
    for (auto const& test_case : cases) {
        bool went_on = false;
        // Replaces the form's counting handler. `went_on` stays false only if the exception leaves
        // the handler at raise().
        main->Button1.OnClick = [&] {
            test_case.raise();
            went_on = true;
        };
        Report report;
        auto inside = dismiss_next_report(report);
        vcl::testing::click(main->Button1);
        EXPECT_TRUE(report.shown) << test_case.text;
        EXPECT_EQ(report.text, test_case.text);
        EXPECT_TRUE(report.ok_focused) << "the report's OK does not have the focus";
        EXPECT_FALSE(went_on) << test_case.text;
        EXPECT_TRUE(main->shown());
        EXPECT_FALSE(application.Terminated());
    }
}

TEST_F(Application, WhileAModalWindowShowsTheOthersTakeNoInput)
{
    MainForm* main = nullptr;
    OtherForm* other = nullptr;
    application.CreateForm(main);
    application.CreateForm(other);
    application.ShowMainForm();
    // The click on the main form is sent while the other form is modal and must be dropped; Enter
    // then closes the modal form and lets ShowModal() return.
    InsideModal inside([&](Fl_Window& modal) {
        EXPECT_EQ(&modal, other);
        vcl::testing::click(main->Button1);
        press_key(modal, FL_Enter);
    });
    other->ShowModal();
    EXPECT_TRUE(inside.Ran());
    EXPECT_FALSE(other->shown());
    EXPECT_EQ(main->clicks, 0);
    vcl::testing::click(main->Button1);
    EXPECT_EQ(main->clicks, 1) << "the main form takes no input after the modal one closed";
}

TEST_F(Application, MainFormActivatesOnceWhateverComesInFrontOfIt)
{
    MainForm* main = nullptr;
    OtherForm* other = nullptr;
    application.CreateForm(main);
    application.CreateForm(other);
    EXPECT_EQ(application.MainForm(), main);
    EXPECT_EQ(main->activations, 0) << "activated before it was shown";
    application.ShowMainForm();
    EXPECT_EQ(main->activations, 1);

    InsideModal first([&](Fl_Window& modal) { press_key(modal, FL_Enter); });
    other->ShowModal();
    Report report;
    auto second = dismiss_next_report(report);
    // With an application present, Dispatch reports the error instead of passing it on. Together
    // with the modal form before and the hide and show after, that makes three chances for a
    // second activation.
    vcl::Dispatch([] { throw rtl::EInOutError(2); });
    main->hide();
    main->Show();
    EXPECT_TRUE(report.shown);
    EXPECT_EQ(main->activations, 1);
}

TEST_F(Application, ClosingTheMainFormRunsItsCloseHandlerAndEndsTheRun)
{
    MainForm* main = nullptr;
    OtherForm* other = nullptr;
    application.CreateForm(main);
    application.CreateForm(other);
    // Closing another form ends nothing.
    InsideModal inside([&](Fl_Window& modal) { press_key(modal, FL_Enter); });
    // Both timers fire inside Run(): at 0.05 s the other form opens and `inside` closes it, at 0.5
    // s the main form closes. Had the first close ended the run, `closes` would still be 0.
    Fl::add_timeout(0.05, [](void* form) { static_cast<OtherForm*>(form)->ShowModal(); }, other);
    Fl::add_timeout(0.5, [](void* form) { static_cast<MainForm*>(form)->Close(); }, main);
    application.Run();
    EXPECT_TRUE(inside.Ran());
    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(main->closes, 1);
    EXPECT_FALSE(main->shown());
}

TEST_F(Application, CloseThatFailsLeavesTheFormOpen)
{
    MainForm* main = nullptr;
    application.CreateForm(main);
    application.ShowMainForm();
    main->close_fails = true;
    Report report;
    auto inside = dismiss_next_report(report);
    // The title bar's close button.
    main->do_callback();
    EXPECT_TRUE(report.shown);
    EXPECT_EQ(report.text, "File access denied.");
    EXPECT_TRUE(main->shown());
    EXPECT_FALSE(application.Terminated());
    main->close_fails = false;
    main->do_callback();
    EXPECT_FALSE(main->shown());
    EXPECT_TRUE(application.Terminated());
    // One failed attempt and one that succeeded.
    EXPECT_EQ(main->closes, 2);
}

TEST_F(Application, FormWithoutBorderIconsRefusesTheCloseRequest)
{
    OtherForm form;
    form.BorderIcons = false;
    form.Show();
    form.do_callback();
    EXPECT_TRUE(form.shown());
    // Only the window's close request is refused; the form's own Close(), reached through OK,
    // still works.
    press_key(form, FL_Enter);
    EXPECT_FALSE(form.shown());
}

// A window manager minimises by unmapping the window; a form without
// border icons comes straight back, any other stays minimised.
TEST_F(Application, FormWithoutBorderIconsComesBackWhenMinimised)
{
    for (bool border_icons : { false, true }) {
        OtherForm form;
        form.BorderIcons = border_icons;
        form.Show();
        vcl::testing::settle();
        ASSERT_TRUE(form.visible());
        vcl::testing::unmap_as_window_manager(form);
        // Gives the unmapping and a possible remapping time to pass through the server, about 0.3
        // s at most (30 turns of up to 0.01 s).
        for (int turn = 0; turn < 30; ++turn)
            Fl::wait(0.01);
        EXPECT_EQ(vcl::testing::mapped_on_server(form), !border_icons) << "border icons " << border_icons;
        // In FLTK, shown() tells whether the window exists on the server, not whether it is
        // mapped, so it holds for the minimised form too.
        EXPECT_TRUE(form.shown());
        form.hide();
    }
}

TEST(ApplicationLifetime, FormsLiveUntilTheApplicationEnds)
{
    // The form pointers are declared outside the application's block because its end sets them
    // back to null, so they must outlive it.
    vcl::testing::open_display();
    MainForm* main = nullptr;
    OtherForm* other = nullptr;
    {
        vcl::TApplication application;
        EXPECT_EQ(vcl::Application, &application);
        application.CreateForm(main);
        application.CreateForm(other);
        EXPECT_NE(main, nullptr);
        EXPECT_NE(other, nullptr);
    }
    EXPECT_EQ(vcl::Application, nullptr);
    EXPECT_EQ(main, nullptr);
    EXPECT_EQ(other, nullptr);
}

TEST(ApplicationLifetime, WithNoApplicationAnErrorGoesBackToTheSender)
{
    // No fixture here, so vcl::Application is null and Dispatch has nobody to report to: the
    // exception must reach the caller with its type intact.
    EXPECT_THROW(vcl::Dispatch([] { throw rtl::EInOutError(2); }), rtl::EInOutError);
}

}
