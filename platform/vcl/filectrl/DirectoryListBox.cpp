// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the directory list: the current directory as a tree.
#include "platform/vcl/filectrl/DirectoryListBox.h"

#include "platform/vcl/filectrl/CurrentDirectory.h"
#include "platform/vcl/filectrl/DirectoryEntries.h"
#include "platform/vcl/filectrl/NameOrder.h"
#include "platform/win32/rules/CodePage.h"

#include <cctype>

namespace vcl {

namespace {

// How far each level of the tree is indented, in pixels.
constexpr int indent_step = 8;

// "c:\pictures\new" as "c:\", "pictures", "new".
std::vector<std::string> split_path(std::string const& directory)
{
    std::vector<std::string> parts;
    std::size_t const root_end = directory.find('\\');
    if (root_end == std::string::npos)
        return { directory };
    parts.push_back(directory.substr(0, root_end + 1));
    std::size_t start = root_end + 1;
    while (start < directory.size()) {
        std::size_t end = directory.find('\\', start);
        if (end == std::string::npos)
            end = directory.size();
        if (end > start)
            parts.push_back(directory.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}

TDirectoryListBox::TDirectoryListBox(int x, int y, int w, int h)
    : FileCtrlListBox(x, y, w, h)
    , m_directory(current_directory())
    , m_path(split_path(m_directory))
{
    // The path shows at once; the subfolders are read when the list is
    // first needed (refresh()), so a list made hidden costs nothing.
    set_items(path_lines(), static_cast<int>(m_path.size()) - 1);
}

void TDirectoryListBox::SetDirectory(std::string const& directory)
{
    std::string entered = enter_directory(directory);
    bool const changed = entered != m_directory;
    show_directory(std::move(entered));
    if (changed && OnChange)
        OnChange();
}

char TDirectoryListBox::Drive() const
{
    return m_directory.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(m_directory[0])));
}

void TDirectoryListBox::SetDrive(char letter)
{
    auto const lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (lower == Drive())
        return;
    // "x:" alone is the drive's own current directory.
    SetDirectory(std::string { lower, ':' });
}

void TDirectoryListBox::open_item(int index)
{
    SetDirectory(path_of_item(index));
}

void TDirectoryListBox::refresh()
{
    if (!m_subfolders_read)
        read_subfolders_shown();
}

void TDirectoryListBox::show_directory(std::string directory)
{
    m_directory = std::move(directory);
    m_path = split_path(m_directory);
    read_subfolders_shown();
}

std::vector<ListItem> TDirectoryListBox::path_lines() const
{
    std::vector<ListItem> lines;
    int level = 0;
    for (std::string const& folder : m_path)
        lines.push_back(make_list_item(folder, FileIcon::OpenFolder, indent_step * level++));
    // The root shows its letter in lower case, as the drive box does.
    lines.front().set_shown(win32::utf8_from_code_page(lower_case(lines.front().name())));
    return lines;
}

void TDirectoryListBox::read_subfolders_shown()
{
    m_subfolders_read = true;
    std::vector<ListItem> lines = path_lines();
    int const level = static_cast<int>(m_path.size());
    win32::NameListing const folders = read_subfolders(m_directory);
    lines.reserve(lines.size() + folders.size());
    for (std::size_t index = 0; index < folders.size(); ++index)
        lines.push_back(make_list_item(std::string(folders[index]), FileIcon::ClosedFolder, indent_step * level));
    set_items(std::move(lines), static_cast<int>(m_path.size()) - 1);
}

std::string TDirectoryListBox::path_of_item(int index) const
{
    auto const count = static_cast<std::size_t>(index) + 1;
    if (count > m_path.size())
        return path_in(m_directory, std::string(items()[static_cast<std::size_t>(index)].name()));
    std::string path = m_path[0];
    for (std::size_t part = 1; part < count; ++part)
        path = path_in(path, m_path[part]);
    return path;
}

}
