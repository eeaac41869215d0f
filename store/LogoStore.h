// Quorvane - the logo store: the program's work on files.
//
// One LogoStore lives in the main window for the whole run; each of its
// operations is the body of one of the window's handlers. An operation runs
// a fixed sequence of steps on fixed paths: the checked steps raise the
// run-time library's errors (platform/rtl/Exceptions.h) and end the
// operation there, the steps before stay done, and nothing here catches
// them; the unchecked steps ignore their results. Relative names resolve
// against the process's current directory.
#pragma once

#include "store/LogoView.h"
#include "store/RunState.h"

namespace store {

class LogoStore {
public:
    explicit LogoStore(LogoView& view)
        : m_view(view)
    {
    }

    // On the main window's first activation: records the home directory in
    // "logo.dat", makes the one-time backup in "original", stages the
    // preview copies in "c:\temp" and loads the previews.
    void StartUpRefresh();
    // When the main window closes: removes the preview copies and, when this
    // run made it, the staging folder.
    void CloseDown();
    // A double-click on a slot's preview: marks it and shows the chooser.
    void MarkLogo(Slot slot);
    // OK in the chooser: the chosen bitmap over every marked logo, then idle.
    void Confirm();
    // Cancel in the chooser: idle, nothing written.
    void Cancel();
    // "Restore Back-Ups": the backups over the system logos, previews reloaded.
    void RestoreBackups();

    RunState& State() { return m_state; }
    RunState const& State() const { return m_state; }

private:
    void copy_preview_copies();
    void load_previews();

    LogoView& m_view;
    RunState m_state;
};

}
