// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar: above the client area, chosen by click or by Alt and the
// access letter.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Label.h"
#include "platform/vcl/controls/MainMenu.h"
#include "platform/vcl/controls/testing/WindowEvents.h"

#include <FL/Fl.H>

#include <string>

namespace {

using vcl::testing::press_key;

// Checks a form's menu bar through synthetic FLTK events: its place above the client area, choice
// by access letter or click, and its silence behind a modal window. Each item's handler appends a
// letter of its own to chosen, so one string tells which items fired, how often and in what order.
// Keys and mouse events are both sent to the form and not to the bar, so the form's routing is
// tested too. The fixture opens the display first, and tests that send events show the form before
// they do.
struct MenuForm : vcl::TForm {
    vcl::TMenuItem Exit1 { "E&xit", {} };
    vcl::TMenuItem About1 { "&About", {} };
    vcl::TMenuItem Help1 { "&Help", {} };
    vcl::TMainMenu MainMenu1 { &Exit1, &About1, &Help1 };
    vcl::TLabel Label1 { 8, 16, 100, 13, "Label" };
    vcl::TButton Button1 { 8, 40, 75, 23, "Button" };
    std::string chosen;

    MenuForm()
        : TForm(300, 100, "Menu")
    {
        // The label and button are members, so they already exist at client coordinates when the
        // bar is attached. Attaching it has to move them down: the label given 16 must end at 16 +
        // BarHeight.
        SetMenu(MainMenu1);
        end();
        Exit1.OnClick = [this] { chosen += "x"; };
        About1.OnClick = [this] { chosen += "a"; };
        Help1.OnClick = [this] { chosen += "h"; };
    }

    void click_item(std::size_t index)
    {
        // The middle of the item keeps the click clear of its neighbours. Fl::e_x merely holds the
        // number here; send sets it again for each event.
        Fl::e_x = MainMenu1.ItemLeft(index) + MainMenu1.ItemWidth(index) / 2;
        press_item_at(Fl::e_x, Fl::e_x);
    }
    void press_item_at(int press_x, int release_x)
    {
        auto send = [this](int event, int x, int y) {
            Fl::e_x = x;
            Fl::e_y = y;
            Fl::e_x_root = x_root() + x;
            Fl::e_y_root = y_root() + y;
            Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
            // A release reports the button as already up.
            Fl::e_state = event == FL_RELEASE ? 0 : FL_BUTTON1;
            Fl::e_clicks = 0;
            Fl::handle(event, this);
        };
        // The order is that of a real click. Once a widget has taken the push, FLTK gives it the
        // drag and the release wherever the pointer is, so the bar itself must decide whether the
        // release still counts.
        send(FL_MOVE, press_x, 9);
        send(FL_PUSH, press_x, 9);
        send(FL_DRAG, release_x, 9);
        send(FL_RELEASE, release_x, 9);
    }
};

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override { vcl::testing::open_display(); }
    vcl::TApplication application;
};

TEST_F(MainMenu, BarSitsAboveTheClientAreaAndControlsKeepTheirClientCoordinates)
{
    MenuForm form;
    // The bar adds to the window's height and takes nothing from the client area, which stays at
    // 100.
    EXPECT_EQ(form.h(), 100 + vcl::TMainMenu::BarHeight);
    EXPECT_EQ(form.ClientHeight(), 100);
    EXPECT_EQ(form.ClientTop(), vcl::TMainMenu::BarHeight);
    EXPECT_EQ(form.MainMenu1.x(), 0);
    EXPECT_EQ(form.MainMenu1.y(), 0);
    EXPECT_EQ(form.MainMenu1.w(), 300);
    EXPECT_EQ(form.Label1.x(), 8);
    EXPECT_EQ(form.Label1.y(), 16 + form.ClientTop());
    EXPECT_EQ(form.Button1.y(), 40 + form.ClientTop());
    // The items lie side by side from the left edge.
    EXPECT_EQ(form.MainMenu1.ItemLeft(0), 0);
    EXPECT_EQ(form.MainMenu1.ItemLeft(1), form.MainMenu1.ItemWidth(0));
    EXPECT_EQ(form.MainMenu1.ItemLeft(2), form.MainMenu1.ItemWidth(0) + form.MainMenu1.ItemWidth(1));
}

TEST_F(MainMenu, AltAndTheAccessLetterChoosesTheItem)
{
    struct Case {
        int key;
        int state;
        char const* chosen;
    };
    // Shift makes no difference to an access key, but Ctrl rules it out even with Alt held.
    Case const cases[] = {
        { 'x', FL_ALT, "x" },
        { 'a', FL_ALT, "a" },
        { 'h', FL_ALT, "h" },
        { 'x', FL_ALT | FL_SHIFT, "x" },
        { 'e', FL_ALT, "" },  // a letter of a caption that is not its access letter
        { 'q', FL_ALT, "" },
        { 'x', 0, "" },       // the letter alone
        { 'x', FL_CTRL, "" },
        { 'x', FL_ALT | FL_CTRL, "" },
    };
    for (Case const& c : cases) {
        // A fresh form per case, as chosen only ever grows.
        MenuForm form;
        form.Show();
        press_key(form, c.key, c.state);
        EXPECT_EQ(form.chosen, c.chosen) << "key " << static_cast<char>(c.key) << " state " << std::hex << c.state;
    }
}

TEST_F(MainMenu, ClickChoosesTheItemReleasedOn)
{
    MenuForm form;
    form.Show();
    form.click_item(1);
    EXPECT_EQ(form.chosen, "a");
    form.click_item(2);
    EXPECT_EQ(form.chosen, "ah");
    // Pressed on one item and released on another or off the bar: nothing.
    form.press_item_at(form.MainMenu1.ItemLeft(0) + 3, form.MainMenu1.ItemLeft(2) + 3);
    // 299 is the last column of the 300-pixel form.
    form.press_item_at(form.MainMenu1.ItemLeft(0) + 3, 299);
    EXPECT_EQ(form.chosen, "ah");
}

TEST_F(MainMenu, NothingIsChosenWhileAModalWindowIsShowing)
{
    MenuForm form;
    form.Show();
    MenuForm modal_form;
    // Set up before ShowModal, which does not return until the form is closed; the callback must
    // therefore hide the form itself.
    vcl::testing::InsideModal inside([&](Fl_Window&) {
        press_key(form, 'x', FL_ALT);
        form.click_item(1);
        modal_form.hide();
    });
    modal_form.ShowModal();
    // Without this check the test would pass even if the callback never ran, since chosen starts
    // empty.
    EXPECT_TRUE(inside.Ran());
    EXPECT_EQ(form.chosen, "");
}

}
