// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the file list: the files of a directory that match a mask.
//
// The list shows the files of its directory whose names match its mask,
// without regard to case, leaving out folders and hidden and system files,
// in the order a Windows user expects; at most one is selected, none at
// first. Its directory is the process's current directory when it is made;
// it reads the directory again only when the directory (or the mask)
// changes, so hiding and showing it keeps the entries and the selection.
#pragma once

#include "platform/vcl/filectrl/FileCtrlListBox.h"

#include <optional>
#include <string>

namespace vcl {

class TFileListBox : public FileCtrlListBox {
public:
    TFileListBox(int x, int y, int w, int h);

    // The names shown; a changed mask is read the next time the list is
    // drawn or used. The entries of the first directory are read then too.
    std::string Mask = "*.bmp";

    // A path that names a directory becomes the list's directory, and the
    // process's current directory, keeping the mask; the entries are read
    // again only when it is another directory than before. A path that names
    // a file moves to the file's directory and selects the file where it is
    // listed. Raises rtl::EInOutError with the system's code when the path
    // names nothing or its directory cannot be entered, keeping the
    // directory.
    void SetFileName(std::string const& path);

    // The chosen file's full path in the code page: empty when no entry is
    // selected, else the directory, "\" unless the directory already ends
    // with one (a drive's root), and the entry's name.
    std::string FileName() const;

    std::string const& Directory() const { return m_directory; }

protected:
    void refresh() override;

private:
    void change_directory(std::string const& path);
    void read_entries();

    std::string m_directory;
    std::optional<std::string> m_read_mask; // the mask the entries were read with, once read
};

}
