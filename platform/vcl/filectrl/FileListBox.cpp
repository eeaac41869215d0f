// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the file list: the files of a directory that match a mask.
#include "platform/vcl/filectrl/FileListBox.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/filectrl/CurrentDirectory.h"
#include "platform/vcl/filectrl/DirectoryEntries.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"

namespace vcl {

TFileListBox::TFileListBox(int x, int y, int w, int h)
    : FileCtrlListBox(x, y, w, h)
    , m_directory(current_directory())
{
    // A plain list box's line is as high as the window font's.
    ItemHeight = 13;
}

void TFileListBox::SetFileName(std::string const& path)
{
    DWORD const attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw rtl::EInOutError(GetLastError(), win32::last_failure().sentence);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        change_directory(path);
        return;
    }
    // A file: its directory is everything before the last separator, with
    // the separator kept after a drive ("c:\logo.bmp" is in "c:\").
    std::size_t const separator = path.find_last_of("\\:");
    if (separator != std::string::npos) {
        bool const keeps_separator = path[separator] == ':' || (separator == 2 && path[1] == ':');
        change_directory(path.substr(0, keeps_separator ? separator + 1 : separator));
    }
    refresh();
    std::string const name = win32::utf8_from_code_page(path.substr(separator + 1));
    std::vector<ListItem> const& entries = items();
    int found = -1;
    for (std::size_t index = 0; index < entries.size() && found < 0; ++index) {
        if (win32::same_name(entries[index].shown(), name))
            found = static_cast<int>(index);
    }
    SetItemIndex(found);
}

std::string TFileListBox::FileName() const
{
    if (ItemIndex() < 0)
        return {};
    return path_in(m_directory, std::string(items()[static_cast<std::size_t>(ItemIndex())].name()));
}

void TFileListBox::refresh()
{
    if (m_read_mask != Mask)
        read_entries();
}

void TFileListBox::change_directory(std::string const& path)
{
    std::string entered = enter_directory(path);
    // The same directory spelled in another case is no change.
    bool const same = win32::same_name(win32::utf8_from_code_page(entered), win32::utf8_from_code_page(m_directory));
    m_directory = std::move(entered);
    if (!same || !m_read_mask)
        read_entries();
}

void TFileListBox::read_entries()
{
    m_read_mask = Mask;
    win32::NameListing const files = read_files(m_directory, Mask);
    std::vector<ListItem> entries;
    entries.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index)
        entries.push_back(make_list_item(std::string(files[index])));
    set_items(std::move(entries), -1);
}

}
