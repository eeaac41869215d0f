// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Backup.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/Windows.h"
#include "store/BackupRecord.h"
#include "store/FileOperations.h"
#include "store/LogoSlots.h"

#include <algorithm>
#include <array>

namespace store {

using win32::inside;

namespace {

std::string absent_record_of_drive()
{
    std::string record;
    for (auto const& logo : LogoSlots) {
        if (!is_there(logo.system_file).checked())
            record += std::string(logo.backup_name) + "\r\n";
    }
    return record;
}

// A name for a new backup folder beside the others: "original" for the
// first drive, else the drive's name after it, numbered when taken: " (2)",
// " (3)" and so on, as many as TriesForAFreeName. A name that cannot be
// looked at is no answer: the lookup's failure is raised.
std::string new_backup_name(DriveIdentity const& drive)
{
    // A plain file of that name keeps the first backup from being made, and
    // the report says so.
    if (!is_directory(BackupFolderName).checked())
        return BackupFolderName;
    std::string const base = std::string(BackupFolderName) + " " + drive.name;
    std::string name = base;
    for (int number = 2; number <= TriesForAFreeName + 1; ++number) {
        if (!is_there(name).checked())
            return name;
        name = base + " (" + std::to_string(number) + ")";
    }
    raise(win32::Failure { ERROR_ALREADY_EXISTS,
        "The names \"" + base + "\" to \"" + base + " (" + std::to_string(TriesForAFreeName) + ")\" for the back-up of drive "
            + drive.name + " are all taken in the home folder." });
}

// Makes the backup folder `name` of `drive` in the current directory.
void make_backup(std::string const& name, DriveIdentity const& drive)
{
    std::string const scratch = make_temporary_folder("").checked();
    try {
        for (auto const& logo : LogoSlots) {
            if (is_there(logo.system_file).checked())
                copy_file(logo.system_file, inside(scratch, logo.backup_name)).checked();
        }
        write_file(inside(scratch, AbsentRecordName), absent_record_of_drive()).checked();
        write_file(inside(scratch, CopyRecordName), copy_record_of(scratch, *absent_logos(scratch))).checked();
        write_file(inside(scratch, DriveRecordName), drive.record).checked();
        rename_file(scratch, name).checked();
    } catch (...) {
        // What cannot be removed now is a left-over the next start removes.
        remove_folder_and_files(scratch).ignored();
        throw;
    }
}

// A backup folder made before the drive records were kept becomes the
// backup of the drive it is now used with. A logo that it lacks and that
// the drive lacks too was absent when it was made; one that it lacks while
// the drive has it cannot be told apart from a lost copy, and is left for
// a restore to report.
void take_over_backup(std::string const& name, DriveIdentity const& drive)
{
    if (!read_file_if_there(inside(name, AbsentRecordName)).checked()) {
        std::string record;
        for (auto const& logo : LogoSlots) {
            if (!is_there(inside(name, logo.backup_name)).checked() && !is_there(logo.system_file).checked())
                record += std::string(logo.backup_name) + "\r\n";
        }
        write_new_file(name, AbsentRecordName, record).checked();
    }
    write_new_file(name, DriveRecordName, drive.record).checked();
}

}

bool is_backup_folder_name(std::string const& name)
{
    std::string const base = BackupFolderName;
    return name == base || (name.size() > base.size() + 1 && name.compare(0, base.size() + 1, base + " ") == 0);
}

std::string backup_of_drive(DriveIdentity const& drive)
{
    // Most homes know one drive: its backup is "original", found without
    // reading the home folder, which may hold many files.
    if (auto const record = read_file_if_there(inside(BackupFolderName, DriveRecordName)).checked();
        record && same_drive(*record, drive.record))
        return BackupFolderName;
    // A home folder that cannot be listed says nothing of the backups in
    // it: its failure is raised, and no new backup is made beside one that
    // may be there.
    bool first_without_record = false;
    for (FolderEntry const& entry : folder_entries("", std::string(BackupFolderName) + "*").checked()) {
        if (!entry.is_folder || !is_backup_folder_name(entry.name))
            continue;
        auto const record = read_file_if_there(inside(entry.name, DriveRecordName)).checked();
        if (record && same_drive(*record, drive.record))
            return entry.name;
        if (!record && entry.name == BackupFolderName)
            first_without_record = true;
    }
    if (first_without_record) {
        take_over_backup(BackupFolderName, drive);
        return BackupFolderName;
    }
    std::string const name = new_backup_name(drive);
    make_backup(name, drive);
    return name;
}

std::optional<std::vector<std::string>> absent_logos(std::string const& folder)
{
    auto const record = read_file_if_there(inside(folder, AbsentRecordName)).checked();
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

std::vector<std::string> missing_from_backup(std::string const& folder, DriveIdentity const& drive)
{
    if (!is_directory(folder).checked())
        throw rtl::Exception("The back-up folder " + folder + " is not there, so nothing is restored");
    std::vector<std::string> missing;
    auto const record = read_file_if_there(inside(folder, DriveRecordName)).checked();
    if (!record)
        missing.push_back(DriveRecordName);
    else if (!same_drive(*record, drive.record))
        throw rtl::Exception("The back-up folder " + folder + " holds another drive's logos, so nothing is restored");
    auto const absent = absent_logos(folder);
    for (auto const& logo : LogoSlots) {
        bool const was_absent = absent && std::find(absent->begin(), absent->end(), logo.backup_name) != absent->end();
        if (!was_absent && !is_there(inside(folder, logo.backup_name)).checked())
            missing.push_back(logo.backup_name);
    }
    if (!absent)
        missing.push_back(AbsentRecordName);
    return missing;
}

}
