// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the main window: the three logos, the instruction line and
// the restore button, or, while logos are being chosen, the chooser panel.
//
// The window owns the logo store and binds each of its events to one of
// the store's operations; it gives the store the previews, the chosen file
// and the two mode switches.
#pragma once

#include "platform/vcl/controls/BitBtn.h"
#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Image.h"
#include "platform/vcl/controls/Label.h"
#include "platform/vcl/controls/MainMenu.h"
#include "platform/vcl/filectrl/DirectoryListBox.h"
#include "platform/vcl/filectrl/DriveComboBox.h"
#include "platform/vcl/filectrl/FileListBox.h"
#include "store/LogoStore.h"
#include "store/LogoView.h"

namespace ui {

class TFormMain : public vcl::TForm, public store::LogoView {
public:
    TFormMain();

    vcl::TMenuItem Exit1 { "E&xit", {} };
    vcl::TMenuItem About1 { "&About", {} };
    vcl::TMenuItem Help1 { "&Help", {} };
    vcl::TMainMenu MainMenu1 { &Exit1, &About1, &Help1 };

    // The controls in creation order, which is also their tab order.
    vcl::TImage ImageStartUp { 16, 192, 153, 161 };
    vcl::TImage ImageShutting { 184, 192, 161, 161 };
    vcl::TImage ImageOff { 360, 192, 161, 161 };
    vcl::TLabel Label1 { 64, 360, 48, 16, "Start Up" };
    vcl::TLabel Label2 { 224, 360, 84, 16, "Shutting Down" };
    vcl::TLabel Label3 { 408, 360, 57, 16, "Switch Off" };
    vcl::TLabel Label4 { 200, 160, 133, 24, "Current Settings" };
    vcl::TLabel LabelInstruct { 0, 24, 521, 13,
        "Double-Click the logo you want to change and then select the appropriate logo file." };
    vcl::TDriveComboBox DriveComboBox1 { 96, 16, 177, 19 };
    vcl::TDirectoryListBox DirectoryListBox1 { 96, 32, 177, 121 };
    vcl::TFileListBox FileListBox1 { 272, 16, 169, 137 };
    vcl::TBitBtn BitBtnOK { 448, 48, 73, 33, vcl::TBitBtnKind::OK };
    vcl::TBitBtn BitBtnCancel { 448, 88, 73, 33, vcl::TBitBtnKind::Cancel };
    vcl::TButton ButtonRestore { 152, 80, 217, 33, "Restore Back-Ups" };

    // Handlers.
    void FormActivate();
    void FormClose();
    void ImageStartUpDblClick();
    void ImageShuttingDblClick();
    void ImageOffDblClick();
    void BitBtnOKClick();
    void BitBtnCancelClick();
    void ButtonRestoreClick();
    void DriveComboBox1Change();
    void DirectoryListBox1Change();
    void Exit1Click();
    void About1Click();
    void Help1Click();

    // What the store needs of the window.
    vcl::TPicture& Preview(store::Slot slot) override;
    std::string ChosenFileName() override;
    void ShowChooser() override;
    void HideChooser() override;
    store::NotALogoAnswer AskAboutNotALogo(std::vector<std::string> const& paragraphs) override;
    store::NotALogoAnswer AskAboutPicture(std::vector<std::string> const& paragraphs) override;

    store::LogoStore& Store() { return m_store; }

private:
    // Frames the previews of the logos that are marked, and only those.
    void show_marks();

    // The control that had the focus when the chooser opened.
    Fl_Widget* m_focus_before_chooser = nullptr;
    store::LogoStore m_store { *this };
};

extern TFormMain* FormMain;

}
