// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the logo store: the program's work on files.
//
// One LogoStore lives in the main window for the whole run; each of its
// operations is the body of one of the window's handlers. An operation runs
// a fixed sequence of steps on fixed paths: the checked steps raise the
// run-time library's errors (platform/rtl/Exceptions.h) and end the
// operation there, the steps before stay done; the unchecked steps ignore
// their results, and say so where they do (FileOperations.h). Where the
// steps are independent (the preview loads, the restore's copies, the
// previews after a confirm's writes) every one is done, and each operation
// ends with one report of what failed (Report.h). Relative names resolve
// against the process's current directory.
#pragma once

#include "logo/MakeLogo.h"
#include "store/DriveIdentity.h"
#include "store/KeptLogos.h"
#include "store/LogoView.h"
#include "store/RunState.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
class TPicture;
}

namespace store {

class Report;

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
    // Tells the file layer which logos the start-up will read, so that a
    // drive that is a disk image can begin on them while the windows are
    // made; StartUpRefresh tells it too, for a caller that did not.
    static void ExpectStartUp();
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
    // The edge of each operation: runs `body`, then raises what it met as
    // one report, noting that the run met an error.
    void operate(std::function<void(Report&)> const& body);
    void refresh_home_record();
    // The chosen file, settled: `chosen` holds what is to be written (the
    // file, or a logo made of it), or false when nothing is to be written.
    bool settle_chosen_file(vcl::TPicture& chosen, std::string const& file_name);
    // A logo of the picture as Make Logo makes it; a failure to read the
    // picture raised as it is, a lack of memory as EOutOfMemory, and a
    // refusal of the maker as EInvalidGraphic with its reason beneath.
    static logo::Logo made_logo(logo::PictureRows const& picture, std::string const& file_name);
    // For a chosen bitmap that is not a good logo, the user's choice: false
    // when nothing is to be written; for a logo made of it, `chosen` then
    // holds that logo.
    bool settle_not_a_logo(vcl::TPicture& chosen, std::string const& file_name);
    // A chosen file the picture object refused as no valid bitmap: a logo
    // made of it when it is a picture that can be made into one and the
    // user asks for that, false when the user cancels; otherwise raises
    // "Bitmap image is not valid" with why beneath it.
    bool settle_not_a_bitmap(vcl::TPicture& chosen, std::string const& file_name);
    void require_backup() const;
    // Keeps the logo of `logo` before it is written over when its bytes are
    // neither in the backup `backup_folder` nor what the program last wrote
    // (KeptLogos.h), noting it for the report.
    void keep_before_writing(LogoSlot const& logo, std::string const& backup_folder);
    // Adds to the operation's report the logos it kept (KeptLogos.h).
    void report_kept_logos(Report& report);
    // Raises the chosen file's first failure; `written` tells which logos
    // hold the chosen file, their previews showing it. False when the user
    // cancelled at the question of a bitmap that is not a logo.
    bool write_chosen_file(std::array<bool, 3>& written);
    void restore_backup();
    // Loads each preview, but those `loaded` names, from its system logo;
    // each failure is kept in `report` while the other previews load.
    void load_previews(Report& report, std::array<bool, 3> const& loaded = {});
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
    // What the file layer said of that failure, shown beneath it.
    std::string m_backup_failure_detail;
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
