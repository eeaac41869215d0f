// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DriveCheck.h"

#include "store/Backup.h"
#include "platform/rtl/Exceptions.h"
#include "store/FileOperations.h"

namespace store {

bool follow_logo_drive(DriveIdentity& drive, std::string& backup_folder, std::string const& home_folder)
{
    DriveIdentity now = logo_drive_identity();
    if (same_drive(now.record, drive.record))
        return false;
    // The backups are found by their names in the home folder; the chooser
    // may have moved the current directory anywhere.
    std::string const was_in = current_directory().checked();
    if (Outcome const entered = set_current_directory(home_folder); !entered.ok())
        throw rtl::Exception("The home folder " + home_folder + " cannot be entered, so no logo is changed",
            "The logos' drive has changed since the start and its back-up cannot be looked for. Start the program "
            "again.");
    struct BackTo {
        std::string const& folder;
        ~BackTo() { set_current_directory(folder).ignored(); }
    } const back_to { was_in };
    std::string found = backup_of_drive(now);
    drive = std::move(now);
    backup_folder = std::move(found);
    return true;
}

}
