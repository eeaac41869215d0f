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

#include "store/LogoView.h"
#include "store/RunState.h"

#include <exception>
#include <string>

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

    // On the main window's first activation: removes what a killed run left,
    // records the home directory in "logo.dat", makes the one-time backup in
    // "original" (Backup.h), stages the preview copies in "c:\temp" and
    // loads the previews, each on its own: a failed load is reported after
    // the others have loaded.
    void StartUpRefresh();
    // When the main window closes: removes the preview copies and, when this
    // run made it, the staging folder.
    void CloseDown();
    // A double-click on a slot's preview: marks it and shows the chooser.
    void MarkLogo(Slot slot);
    // OK in the chooser: the chosen bitmap over every marked logo, then idle.
    // Writes nothing, and says why, until this run's start-up has passed
    // its backup step. A bitmap the boot screen cannot show is not written
    // before the user has chosen, asked through the view, to write it as
    // it is or a logo made of it, or to cancel, which leaves the chooser
    // open with the marks kept.
    void Confirm();
    // Cancel in the chooser: idle, nothing written.
    void Cancel();
    // "Restore Back-Ups": the backups over the system logos, previews
    // reloaded; a copy that fails is reported once every slot is done.
    // Writes nothing until this run's start-up has passed its backup step.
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
    void copy_preview_copies();
    // The first failure, kept while the other previews load.
    std::exception_ptr load_previews();

    LogoView& m_view;
    RunState m_state;
    // Whether this run's start-up has passed its backup step: the backup
    // exists and is whole, or there was no logo to back up.
    bool m_backup_ready = false;
    // The message of the start-up's failure before that step, for the report.
    std::string m_backup_failure;
};

}
