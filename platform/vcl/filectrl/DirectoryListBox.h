// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the directory list: the current directory as a tree.
//
// The list shows the path of its directory from the drive's root down, one
// line per folder with an open-folder picture, each indented one step more
// than the one above, and then the directory's own subfolders, one step
// deeper, with closed-folder pictures (hidden folders left out). A
// double-click on a line opens that folder, and so does Enter unless the
// form has a default button, which Enter presses as in a Windows dialog.
// Its directory is the process's current directory when it is made, and
// every change of it goes through the current directory and stays there.
#pragma once

#include "platform/vcl/filectrl/FileCtrlListBox.h"

#include <functional>
#include <string>

namespace vcl {

class TDirectoryListBox : public FileCtrlListBox {
public:
    TDirectoryListBox(int x, int y, int w, int h);

    // Raised whenever the directory changes, by the user or by a call.
    std::function<void()> OnChange;

    // The directory in Windows form and the code page ("c:\pictures").
    std::string const& Directory() const { return m_directory; }
    // Makes `directory` current and shows it. Raises rtl::EInOutError with
    // the system's code when it cannot be entered, keeping the directory.
    void SetDirectory(std::string const& directory);

    // The directory's drive letter, lower case.
    char Drive() const;
    // Moves to the current directory of another drive (the letter compared
    // without regard to case); a drive that cannot be entered raises
    // rtl::EInOutError and keeps the directory.
    void SetDrive(char letter);

protected:
    void open_item(int index) override;
    bool uses_enter() const override { return true; }
    void refresh() override;

private:
    void show_directory(std::string directory);
    std::vector<ListItem> path_lines() const;
    void read_subfolders_shown();
    std::string path_of_item(int index) const;

    std::string m_directory;
    std::vector<std::string> m_path; // the root ("c:\") and each folder below it
    bool m_subfolders_read = false;
};

}
