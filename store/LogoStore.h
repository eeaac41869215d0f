// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the logo store: the program's work on files.
//
// One LogoStore lives in the main window for the whole run; each of its
// operations is the body of one of the window's handlers. An operation runs
// a fixed sequence of steps on fixed paths: the checked steps raise the
// run-time library's errors (platform/rtl/Exceptions.h) and end the
// operation there, the steps before stay done, and nothing here swallows
// them; the unchecked steps ignore their results. Where the slots are
// independent (the preview loads, the restore's copies) every slot is done
// and the first failure is raised at the end. Relative names resolve
// against the process's current directory.
#pragma once

#include "store/DriveIdentity.h"
#include "store/KeptLogos.h"
#include "store/LogoView.h"
#include "store/RunState.h"

#include <array>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
class TPicture;
}

namespace store {

class LogoStore {
public:
    explicit LogoStore(LogoView& view)
        : m_view(view)
    {
    }

    // On the main window's first activation: removes what a killed run left
    // (after a run that did not end cleanly, LeftOvers.h), records the home
    // directory in "logo.dat", finds the backup of the drive the logos are
    // on or makes it (Backup.h), removes the staging folder an earlier
    // version left when it holds only its copies, and loads the previews
    // straight from the logos, each on its own: a failed load is reported
    // after the others have loaded. Nothing is written on the logos' drive.
    void StartUpRefresh();
    // When the main window closes. The program keeps nothing on the logos'
    // drive while it runs, so there is nothing to remove there; when no
    // operation of the run ended by an error, it tells the next start that
    // nothing was left behind.
    void CloseDown();
    // A double-click on a slot's preview: marks it and shows the chooser.
    void MarkLogo(Slot slot);
    // OK in the chooser: the chosen bitmap over every marked logo, then idle.
    // Writes nothing, and says why, until this run's start-up has passed
    // its backup step. A bitmap the boot screen cannot show is not written
    // before the user has chosen, asked through the view, to write it as
    // it is or a logo made of it, or to cancel, which leaves the chooser
    // open with the marks kept. Afterwards, failed or not, every preview
    // shows what its logo then holds.
    void Confirm();
    // Cancel in the chooser: idle, nothing written.
    void Cancel();
    // "Restore Back-Ups": the backup of the drive the logos are on over the
    // system logos, previews reloaded from the logos; a copy that fails is
    // reported once every slot is done. A backup that is not whole is
    // reported, naming what it lacks, and nothing of it is restored. Writes
    // nothing until this run's start-up has passed its backup step.
    void RestoreBackups();

    RunState& State() { return m_state; }
    RunState const& State() const { return m_state; }

private:
    void refresh_home_record();
    // For a chosen bitmap that is not a good logo, the user's choice: false
    // when nothing is to be written; for a logo made of it, `chosen` then
    // holds that logo.
    bool settle_not_a_logo(vcl::TPicture& chosen, std::string const& file_name);
    void require_backup() const;
    // Keeps the logo of `logo` before it is written over when its bytes are
    // neither in the backup `backup_folder` nor what the program last wrote
    // (KeptLogos.h), noting it for the report.
    void keep_before_writing(LogoSlot const& logo, std::string const& backup_folder);
    // The operation's failure with the logos it kept said (KeptLogos.h).
    std::exception_ptr take_kept_logos(std::exception_ptr const& failure);
    // Raises the chosen file's first failure; `written` tells which logos
    // hold the chosen file, their previews showing it. False when the user
    // cancelled at the question of a bitmap that is not a logo.
    bool write_chosen_file(std::array<bool, 3>& written);
    void restore_backup();
    // Loads each preview, but those `loaded` names, from its system logo;
    // gives the first failure, kept while the other previews load.
    std::exception_ptr load_previews(std::array<bool, 3> const& loaded = {});
    // One preview from its system logo: empty for a logo that does not
    // exist, and empty when it cannot be read, raising why.
    void load_preview(Slot slot);

    LogoView& m_view;
    RunState m_state;
    // Whether this run's start-up has passed its backup step: the backup
    // exists and is whole, or there was no logo to back up.
    bool m_backup_ready = false;
    // The message of the start-up's failure before that step, for the report.
    std::string m_backup_failure;
    // Whether an operation of this run ended by an error, so that the next
    // start must look for what it may have left (LeftOvers.h).
    bool m_failed = false;
    // The drive the logos are on, and the name of its backup folder in the
    // home directory, once that step has passed.
    DriveIdentity m_drive;
    std::string m_backup_folder;
    // The logos kept by the running operation: each logo's name with its
    // kept copy.
    KeptLogos m_kept;
};

}
