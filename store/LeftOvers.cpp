// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/LeftOvers.h"

#include "platform/win32/Windows.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "store/FileOperations.h"
#include "store/LogoSlots.h"

#include <algorithm>
#include <string>
#include <vector>

namespace store {

namespace {

// "c:\windows\logow.sys" gives "c:\windows", "c:\logo.sys" gives "c:\".
std::string folder_of(std::string const& path)
{
    std::size_t const separator = path.rfind('\\');
    if (separator == std::string::npos)
        return {};
    return path.substr(0, separator == 2 && path[1] == ':' ? separator + 1 : separator);
}

std::string inside(std::string const& folder, std::string const& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

void remove_temporaries_in(std::string const& folder, bool with_folders)
{
    // Only names of the pattern's length and ends are listed, so that a
    // folder of many other files is not looked at file by file.
    for (FolderEntry const& entry : folder_entries(folder, win32::temporary_names_listed)) {
        if (!win32::is_temporary_name(entry.name))
            continue;
        std::string const name = inside(folder, entry.name);
        // A copy of a read-only file is made read-only from the start.
        if (!entry.is_folder)
            delete_file_even_read_only(name);
        else if (with_folders)
            remove_folder_and_files(name);
    }
}

}

void remove_left_overs()
{
    std::vector<std::string> folders;
    for (auto const& logo : LogoSlots)
        folders.push_back(folder_of(logo.system_file));
    folders.push_back(StagingFolder);
    folders.push_back(BackupFolderName);
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (std::string const& folder : folders)
        remove_temporaries_in(folder, false);
    remove_temporaries_in("", true);
}

void remove_left_overs_unless_ended_cleanly()
{
    // A marker that cannot be taken away would tell the next start the same
    // whatever this run leaves, so then this start sweeps too, and so will
    // the next.
    if (delete_file_result(ExitMarkerName) != ERROR_SUCCESS)
        remove_left_overs();
}

void mark_ended_cleanly(std::string const& home_folder)
{
    // Made as spelled: the start took any older marker away, and a name
    // that is new needs no look through the folder for other spellings.
    HANDLE const marker = CreateFileA(inside(home_folder, ExitMarkerName).c_str(), GENERIC_WRITE, 0, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_POSIX_SEMANTICS, nullptr);
    if (marker != INVALID_HANDLE_VALUE)
        CloseHandle(marker);
}

}
