// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard of a form, as in a Windows dialog: Enter, Esc and Tab.
#include <gtest/gtest.h> // before X11, whose macros it would trip over

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/BitBtn.h"
#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/testing/WindowEvents.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include <map>
#include <string>

namespace {

using vcl::testing::press_key;

// A dialog with a plain button, an entry field, OK (the default button) and
// Cancel (the cancel button), counting the clicks of each button.
struct Dialog : vcl::TForm {
    vcl::TButton Plain { 8, 8, 75, 23, "Plain" };
    Fl_Input Field { 8, 40, 100, 21 };
    vcl::TBitBtn OK { 120, 8, 73, 33, vcl::TBitBtnKind::OK };
    vcl::TBitBtn Cancel { 120, 48, 73, 33, vcl::TBitBtnKind::Cancel };
    std::map<std::string, int> clicks;

    Dialog()
        : TForm(200, 90, "Dialog")
    {
        end();
        DefaultButton = &OK;
        CancelButton = &Cancel;
        for (vcl::TButton* button : { &Plain, static_cast<vcl::TButton*>(&OK), static_cast<vcl::TButton*>(&Cancel) })
            button->OnClick = [this, button] { ++clicks[button->Caption()]; };
    }
};

class FormKeys : public ::testing::Test {
protected:
    void SetUp() override { vcl::testing::open_display(); }
    vcl::TApplication application;
};

TEST_F(FormKeys, EnterPressesTheFocusedButtonOrTheDefaultAndEscTheCancelButton)
{
    struct Case {
        char const* focus; // "" for none
        char const* hidden;
        int key;
        char const* pressed; // "" for none
    };
    Case const cases[] = {
        { "", "", FL_Enter, "OK" },
        { "Field", "", FL_Enter, "OK" },
        { "Field", "", FL_KP_Enter, "OK" },
        { "Plain", "", FL_Enter, "Plain" },
        { "Cancel", "", FL_Enter, "Cancel" },
        { "OK", "", FL_Enter, "OK" },
        { "", "OK", FL_Enter, "" },
        { "Plain", "OK", FL_Enter, "Plain" },
        { "", "", FL_Escape, "Cancel" },
        { "Plain", "", FL_Escape, "Cancel" },
        { "Field", "", FL_Escape, "Cancel" },
        { "OK", "", FL_Escape, "Cancel" },
        { "", "Cancel", FL_Escape, "" },
        { "Plain", "Cancel", FL_Escape, "" },
    };
    for (Case const& c : cases) {
        Dialog dialog;
        dialog.Show();
        std::map<std::string, Fl_Widget*> const controls {
            { "Plain", &dialog.Plain }, { "Field", &dialog.Field }, { "OK", &dialog.OK }, { "Cancel", &dialog.Cancel }
        };
        if (*c.hidden)
            controls.at(c.hidden)->hide();
        if (*c.focus)
            controls.at(c.focus)->take_focus();
        else
            Fl::focus(nullptr);
        press_key(dialog, c.key);
        std::map<std::string, int> expected;
        if (*c.pressed)
            expected[c.pressed] = 1;
        std::string const what = std::string("focus '") + c.focus + "', hidden '" + c.hidden + "', key "
            + (c.key == FL_Escape ? "Esc" : "Enter");
        EXPECT_EQ(dialog.clicks, expected) << what;
        EXPECT_TRUE(dialog.shown()) << what << ": the key closed the form";
    }
}

TEST_F(FormKeys, EscClosesNoFormEvenBehindAModalOne)
{
    // FLTK closes a window on an Esc that nothing takes; neither the form
    // that got the key behind the modal one nor the modal form may close.
    Dialog main_form;
    main_form.CancelButton = nullptr;
    main_form.Show();
    press_key(main_form, FL_Escape);
    EXPECT_TRUE(main_form.shown());

    Dialog modal_form;
    modal_form.CancelButton = nullptr;
    bool modal_stayed = false;
    vcl::testing::InsideModal inside([&](Fl_Window& modal) {
        EXPECT_EQ(&modal, &modal_form);
        press_key(main_form, FL_Escape);
        press_key(modal_form, FL_Escape);
        vcl::testing::settle();
        modal_stayed = modal_form.shown();
        modal_form.hide();
    });
    modal_form.ShowModal();
    EXPECT_TRUE(inside.Ran());
    EXPECT_TRUE(modal_stayed);
    EXPECT_TRUE(main_form.shown());
    EXPECT_TRUE(main_form.clicks.empty());
}

TEST_F(FormKeys, TabMovesThroughTheVisibleControlsInCreationOrder)
{
    Dialog dialog;
    dialog.Show();
    EXPECT_EQ(Fl::focus(), &dialog.Plain) << "the first control takes the focus when the form shows";
    dialog.Field.hide();
    press_key(dialog, FL_Tab);
    EXPECT_EQ(Fl::focus(), &dialog.OK);
    press_key(dialog, FL_Tab);
    EXPECT_EQ(Fl::focus(), &dialog.Cancel);
    // With nothing focused (the focused control was hidden), Tab starts
    // again at the first control.
    dialog.Cancel.hide();
    press_key(dialog, FL_Tab);
    EXPECT_EQ(Fl::focus(), &dialog.Plain);
}

TEST_F(FormKeys, FormHasItsCaptionAndClientSizeAndIsCentred)
{
    Dialog dialog;
    dialog.Show();
    EXPECT_STREQ(dialog.label(), "Dialog");
    EXPECT_EQ(dialog.w(), 200);
    EXPECT_EQ(dialog.h(), 90);
    EXPECT_EQ(dialog.x(), (Fl::w() - 200) / 2);
    EXPECT_EQ(dialog.y(), (Fl::h() - 90) / 2);
}

}
