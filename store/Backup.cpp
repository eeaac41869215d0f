// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Backup.h"

#include "store/FileOperations.h"
#include "store/LogoSlots.h"

#include <algorithm>
#include <array>

namespace store {

void make_backup()
{
    std::array<bool, LogoSlots.size()> exists {};
    std::string absent_record;
    for (std::size_t i = 0; i < LogoSlots.size(); ++i) {
        exists[i] = !file_missing(LogoSlots[i].system_file);
        if (!exists[i])
            absent_record += std::string(LogoSlots[i].backup_name) + "\r\n";
    }
    if (std::find(exists.begin(), exists.end(), true) == exists.end())
        return;

    std::string const scratch = make_temporary_folder("");
    try {
        for (std::size_t i = 0; i < LogoSlots.size(); ++i) {
            if (exists[i])
                copy_file_checked(LogoSlots[i].system_file, scratch + "\\" + LogoSlots[i].backup_name);
        }
        write_file_checked(scratch + "\\" + AbsentRecordName, absent_record);
        rename_checked(scratch, BackupFolderName);
    } catch (...) {
        remove_folder_and_files(scratch);
        throw;
    }
}

std::optional<std::vector<std::string>> absent_logos(std::string const& folder)
{
    auto const record = read_file_if_there(folder + "\\" + AbsentRecordName);
    if (!record)
        return std::nullopt;
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < record->size()) {
        std::size_t end = record->find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = record->size();
        if (end > start)
            names.push_back(record->substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}
