// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/LeftOvers.h"

#include "platform/win32/rules/Paths.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/Windows.h"
#include "store/Backup.h"
#include "store/FileOperations.h"
#include "store/LogoSlots.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace store {

using win32::inside;

namespace {

// "c:\windows\logow.sys" gives "c:\windows", "c:\logo.sys" gives "c:\".
std::string folder_of(std::string const& path)
{
    std::size_t const separator = path.rfind('\\');
    if (separator == std::string::npos)
        return {};
    return path.substr(0, separator == 2 && path[1] == ':' ? separator + 1 : separator);
}

void remove_temporaries_in(std::string const& folder, bool with_folders)
{
    // Only names of the pattern's length and ends are listed, so that a
    // folder of many other files is not looked at file by file. A folder
    // that cannot be listed keeps what it holds until a start that can.
    auto const entries = folder_entries(folder, win32::temporary_names_listed);
    if (!entries.ok())
        return;
    for (FolderEntry const& entry : entries.checked()) {
        if (!win32::is_temporary_name(entry.name))
            continue;
        std::string const name = inside(folder, entry.name);
        // A copy of a read-only file is made read-only from the start.
        if (!entry.is_folder)
            delete_file_even_read_only(name).ignored();
        else if (with_folders)
            remove_folder_and_files(name).ignored();
    }
}

}

void remove_left_overs()
{
    std::vector<std::string> folders;
    for (auto const& logo : LogoSlots)
        folders.push_back(folder_of(logo.system_file));
    folders.push_back(StagingFolder);
    // A home folder that cannot be listed: its backups' left-overs stay
    // until a start that can list it.
    if (auto const backups = folder_entries("", std::string(BackupFolderName) + "*"); backups.ok()) {
        for (FolderEntry const& entry : backups.checked()) {
            if (entry.is_folder && is_backup_folder_name(entry.name))
                folders.push_back(entry.name);
        }
    }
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
    if (!delete_file(ExitMarkerName).ok())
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

namespace {

bool same_name(std::string const& a, std::string const& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The copy's name within the staging folder: "logo.bmp" of "c:\temp\logo.bmp".
std::string name_of(std::string const& path)
{
    return path.substr(path.rfind('\\') + 1);
}

}

void remove_old_staging_folder(std::string const& backup_folder)
{
    // Whatever cannot be looked at, listed or read leaves the folder as it
    // is: only a folder known to hold nothing but the copies goes.
    if (auto const there = is_directory(StagingFolder); !there.ok() || !there.checked())
        return;
    auto const listed = folder_entries(StagingFolder);
    if (!listed.ok())
        return;
    std::vector<FolderEntry> const& entries = listed.checked();
    if (entries.empty() || entries.size() > LogoSlots.size())
        return;
    std::vector<std::string> copies;
    for (FolderEntry const& entry : entries) {
        auto const logo = std::find_if(LogoSlots.begin(), LogoSlots.end(),
            [&entry](LogoSlot const& slot) { return same_name(entry.name, name_of(slot.preview_copy)); });
        if (entry.is_folder || logo == LogoSlots.end())
            return;
        auto const copy = read_file_if_there(inside(StagingFolder, entry.name));
        if (!copy.ok() || !copy.checked())
            return;
        auto const logo_now = read_file_if_there(logo->system_file);
        auto const backed_up = read_file_if_there(inside(backup_folder, logo->backup_name));
        bool const same_as_logo = logo_now.ok() && logo_now.checked() == copy.checked();
        bool const same_as_backup = backed_up.ok() && backed_up.checked() == copy.checked();
        if (!same_as_logo && !same_as_backup)
            return;
        copies.push_back(inside(StagingFolder, entry.name));
    }
    // Unchecked: a copy that stays keeps the folder, as the user's files do.
    for (std::string const& copy : copies)
        delete_file_even_read_only(copy).ignored();
    remove_directory(StagingFolder).ignored();
}

}
