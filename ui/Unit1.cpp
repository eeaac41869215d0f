// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the main window.
#include "ui/Unit1.h"

#include "ui/UnitAbout.h"
#include "ui/UnitHelp.h"

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/QuestionBox.h"
#include "platform/win32/rules/CodePage.h"

#include <FL/Fl.H>

namespace ui {

// Wires the main window's controls to the logo store and carries out what the store asks of the
// window. An event goes to a short handler, which passes it to one store operation; the store
// answers through the view functions further down, with which it reaches the previews, the chosen
// file, the chooser and the question box. Which logos are marked is kept in the store's state
// alone, and the window only draws it. So a change to those flags shows once show_marks has run.
TFormMain* FormMain = nullptr;

TFormMain::TFormMain()
    : TForm(528, 384, "Quorvane (v1.0)")
{
    SetMenu(MainMenu1);

    Label1.Font = vcl::MsSansSerif(-13);
    Label1.Alignment = vcl::TAlignment::Center;
    Label2.Font = vcl::MsSansSerif(-13);
    Label3.Font = vcl::MsSansSerif(-13);
    Label4.Font = vcl::MsSansSerif(-19);
    LabelInstruct.Alignment = vcl::TAlignment::Center;
    // The previews come first in tab order, then the restore button, which
    // has the focus at start so that Enter presses it.
    ImageStartUp.TabStop = true;
    ImageShutting.TabStop = true;
    ImageOff.TabStop = true;
    DirectoryListBox1.ItemHeight = 16;
    FileListBox1.ItemHeight = 13;
    FileListBox1.Mask = "*.bmp";
    ButtonRestore.Font = vcl::MsSansSerif(-13);

    // The chooser panel is hidden until a logo is marked.
    DriveComboBox1.hide();
    DirectoryListBox1.hide();
    FileListBox1.hide();
    BitBtnOK.hide();
    BitBtnCancel.hide();
    end();

    DefaultButton = &BitBtnOK;
    CancelButton = &BitBtnCancel;
    ActiveControl = &ButtonRestore;

    // The handlers hold `this`, so the window must stay at one address for as long as its events
    // can fire.
    OnActivate = [this] { FormActivate(); };
    OnClose = [this] { FormClose(); };
    ImageStartUp.OnDblClick = [this] { ImageStartUpDblClick(); };
    ImageShutting.OnDblClick = [this] { ImageShuttingDblClick(); };
    ImageOff.OnDblClick = [this] { ImageOffDblClick(); };
    BitBtnOK.OnClick = [this] { BitBtnOKClick(); };
    BitBtnCancel.OnClick = [this] { BitBtnCancelClick(); };
    ButtonRestore.OnClick = [this] { ButtonRestoreClick(); };
    DriveComboBox1.OnChange = [this] { DriveComboBox1Change(); };
    DirectoryListBox1.OnChange = [this] { DirectoryListBox1Change(); };
    Exit1.OnClick = [this] { Exit1Click(); };
    About1.OnClick = [this] { About1Click(); };
    Help1.OnClick = [this] { Help1Click(); };
}

void TFormMain::FormActivate()
{
    // This can throw, for example when drive c: cannot be read; nothing is caught here, so the
    // error goes on to whoever raised the event.
    m_store.StartUpRefresh();
}

void TFormMain::FormClose()
{
    m_store.CloseDown();
}

void TFormMain::ImageStartUpDblClick()
{
    m_store.MarkLogo(store::Slot::StartUp);
    // Comes after MarkLogo because it reads the flags that call sets.
    show_marks();
}

void TFormMain::ImageShuttingDblClick()
{
    m_store.MarkLogo(store::Slot::Shutting);
    show_marks();
}

void TFormMain::ImageOffDblClick()
{
    m_store.MarkLogo(store::Slot::Off);
    show_marks();
}

void TFormMain::BitBtnOKClick()
{
    // One chosen file serves every marked logo: mark all three, choose one bitmap, and all three
    // get it. Without a back-up this throws and the logos stay as they are.
    m_store.Confirm();
}

void TFormMain::BitBtnCancelClick()
{
    m_store.Cancel();
}

void TFormMain::ButtonRestoreClick()
{
    m_store.RestoreBackups();
}

void TFormMain::DriveComboBox1Change()
{
    DirectoryListBox1.SetDrive(DriveComboBox1.Drive());
}

void TFormMain::DirectoryListBox1Change()
{
    // SetFileName is given a folder here, not a file; this is how the file list follows the
    // directory list.
    FileListBox1.SetFileName(DirectoryListBox1.Directory());
}

void TFormMain::Exit1Click()
{
    Close();
}

void TFormMain::About1Click()
{
    FormAbout->ShowModal();
}

void TFormMain::Help1Click()
{
    FormHelp->ShowModal();
}

vcl::TPicture& TFormMain::Preview(store::Slot slot)
{
    switch (slot) {
    case store::Slot::StartUp:
        return ImageStartUp.Picture;
    case store::Slot::Shutting:
        return ImageShutting.Picture;
    case store::Slot::Off:
        // Off leaves the switch and shares the return below it, so every path returns a picture.
        break;
    }
    return ImageOff.Picture;
}

std::string TFormMain::ChosenFileName()
{
    return FileListBox1.FileName();
}

void TFormMain::ShowChooser()
{
    // The control that had the focus, usually the preview double-clicked,
    // gets it back when the chooser closes: OK and Cancel, which may have
    // it then, are hidden with the chooser.
    Fl_Widget* const focus = Fl::focus();
    m_focus_before_chooser = focus && focus != this && contains(focus) ? focus : nullptr;
    DriveComboBox1.show();
    DirectoryListBox1.show();
    FileListBox1.show();
    BitBtnOK.show();
    BitBtnCancel.show();
    LabelInstruct.hide();
    ButtonRestore.hide();
}

void TFormMain::HideChooser()
{
    DriveComboBox1.hide();
    DirectoryListBox1.hide();
    FileListBox1.hide();
    BitBtnOK.hide();
    BitBtnCancel.hide();
    LabelInstruct.show();
    ButtonRestore.show();
    m_store.State().ClearChangeFlags();
    show_marks();
    if (m_focus_before_chooser && m_focus_before_chooser->visible_r())
        m_focus_before_chooser->take_focus();
    m_focus_before_chooser = nullptr;
}

void TFormMain::show_marks()
{
    // All three frames are set on each call, so a cleared flag also takes its frame away.
    auto const& state = m_store.State();
    ImageStartUp.SetMarked(state.ChangeStartUp);
    ImageShutting.SetMarked(state.ChangeShutting);
    ImageOff.SetMarked(state.ChangeOff);
}

// The question of a bitmap the boot screen cannot show, in a box of its own
// over the window; Enter makes the logo, Esc cancels.
store::NotALogoAnswer TFormMain::AskAboutNotALogo(std::vector<std::string> const& paragraphs)
{
    std::vector<std::string> text;
    for (std::string const& paragraph : paragraphs)
        text.push_back(win32::utf8_from_code_page(paragraph));
    std::string const caption = vcl::Application ? win32::utf8_from_code_page(vcl::Application->Title) : label();
    vcl::TQuestionBox box(text, caption, { "Make Logo", "Write As Is", "Cancel" });
    // The answer is the button's position in the list above, so the cases must change with its
    // order. Any other result counts as Cancel.
    switch (box.Ask()) {
    case 0:
        return store::NotALogoAnswer::MakeLogo;
    case 1:
        return store::NotALogoAnswer::WriteAsItIs;
    default:
        return store::NotALogoAnswer::Cancel;
    }
}

// The question of a file that is no bitmap but a picture a logo can be made
// of: the same box with Make Logo and Cancel only.
store::NotALogoAnswer TFormMain::AskAboutPicture(std::vector<std::string> const& paragraphs)
{
    std::vector<std::string> text;
    for (std::string const& paragraph : paragraphs)
        text.push_back(win32::utf8_from_code_page(paragraph));
    std::string const caption = vcl::Application ? win32::utf8_from_code_page(vcl::Application->Title) : label();
    vcl::TQuestionBox box(text, caption, { "Make Logo", "Cancel" });
    return box.Ask() == 0 ? store::NotALogoAnswer::MakeLogo : store::NotALogoAnswer::Cancel;
}

}
