// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/LogoStore.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TextFile.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/win32/Types.h"
#include "store/Backup.h"
#include "store/FileOperations.h"
#include "store/LeftOvers.h"
#include "store/StartUpScreen.h"

#include <algorithm>
#include <optional>

namespace store {

namespace {

// The preview copies are made in this order, and loaded in slot order.
constexpr Slot PreviewCopyOrder[] = { Slot::StartUp, Slot::Off, Slot::Shutting };
constexpr Slot PreviewLoadOrder[] = { Slot::StartUp, Slot::Shutting, Slot::Off };

std::string backup_folder_of(std::string const& home_dir)
{
    return home_dir + "\\" + BackupFolderName;
}

}

void LogoStore::StartUpRefresh()
{
    remove_left_overs();

    // Until the backup exists, or is known to be unneeded, no logo may be
    // written: what the start-up stopped at is kept for the report.
    m_backup_ready = false;
    try {
        refresh_home_record();
        // The one-time backup: made by the first run that finds no backup
        // folder, never refreshed after.
        if (!directory_exists(BackupFolderName))
            make_backup();
    } catch (rtl::Exception const& error) {
        m_backup_failure = error.Message();
        throw;
    }
    m_backup_ready = true;

    // The staging folder. The flag says this run tried to make it, so that
    // the close-down removes it again.
    if (!directory_exists(StagingFolder)) {
        create_directory(StagingFolder);
        m_state.TempCreated = true;
    }

    copy_preview_copies();
    if (std::exception_ptr const failure = load_previews())
        std::rethrow_exception(failure);
}

void LogoStore::refresh_home_record()
{
    // The home record: the folder the program ran from last time. It is
    // rewritten, through a scratch file that then takes its name in one
    // rename, only when that folder differs from the current directory; so
    // "logo.dat" always holds either the old record or the new one.
    {
        rtl::TextFile home_record(HomeRecordName);
        home_record.Reset();
        home_record.ReadLn(m_state.HomeDir);
        home_record.Close();
    }
    if (current_directory() != m_state.HomeDir) {
        rtl::TextFile scratch(HomeRecordScratchName);
        scratch.Rewrite();
        m_state.HomeDir = current_directory();
        scratch.WriteLn(m_state.HomeDir);
        scratch.Close();
        replace_file(HomeRecordScratchName, HomeRecordName);
    }
}

void LogoStore::CloseDown()
{
    for (Slot slot : PreviewCopyOrder)
        delete_file(slot_of(slot).preview_copy);
    if (m_state.TempCreated)
        remove_directory(StagingFolder);
}

void LogoStore::MarkLogo(Slot slot)
{
    m_state.ChangeFlag(slot) = true;
    m_view.ShowChooser();
}

void LogoStore::Confirm()
{
    require_backup();
    // The chosen file is read once, and only a picture that can be drawn
    // goes on: one that cannot (an empty file, pixel data cut short, a size
    // or encoding nothing draws) would destroy every logo it replaced. Each
    // marked slot then writes it over its system logo, and its preview takes
    // it only once the logo holds it. The first failure ends the confirm
    // with the panel open and the marks kept, so that a second confirm
    // retries them all.
    std::optional<vcl::TPicture> chosen;
    for (auto const& logo : LogoSlots) {
        if (!m_state.ChangeFlag(logo.slot))
            continue;
        if (!chosen) {
            chosen.emplace();
            chosen->LoadFromFile(m_view.ChosenFileName());
            if (chosen->Pixels() == nullptr)
                throw rtl::EInvalidGraphic("Bitmap image is not valid");
        }
        chosen->SaveToFile(logo.system_file);
        m_view.Preview(logo.slot).Assign(*chosen);
    }
    m_view.HideChooser();
}

void LogoStore::Cancel()
{
    m_view.HideChooser();
}

void LogoStore::RestoreBackups()
{
    require_backup();
    // Every slot is restored whatever happens to the others: a backup copy
    // that is missing leaves its logo alone, a logo recorded as absent when
    // the backup was made is taken away again, and any other failure is
    // reported once all are done. Nothing is copied when the backup folder
    // cannot be entered, since the names would then resolve elsewhere.
    DWORD failure = ERROR_SUCCESS;
    auto const keep_first = [&failure](DWORD error) {
        if (failure == ERROR_SUCCESS)
            failure = error;
    };
    std::string const backup_folder = backup_folder_of(m_state.HomeDir);
    if (set_current_directory(backup_folder)) {
        std::optional<std::vector<std::string>> absent;
        try {
            absent = absent_logos(backup_folder);
        } catch (rtl::EInOutError const& error) {
            keep_first(error.ErrorCode());
        }
        for (auto const& logo : LogoSlots) {
            bool const was_absent
                = absent && std::find(absent->begin(), absent->end(), logo.backup_name) != absent->end();
            DWORD const error
                = was_absent ? delete_file_result(logo.system_file) : copy_file_result(logo.backup_name, logo.system_file);
            if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
                keep_first(error);
        }
    }
    set_current_directory(m_state.HomeDir);

    copy_preview_copies();
    std::exception_ptr const load_failure = load_previews();
    if (failure != ERROR_SUCCESS)
        throw rtl::EInOutError(failure);
    if (load_failure)
        std::rethrow_exception(load_failure);
}

void LogoStore::require_backup() const
{
    if (m_backup_ready)
        return;
    std::string const reason = m_backup_failure.empty() ? "the start-up has not run" : m_backup_failure;
    throw rtl::Exception("The logos have no back-up yet, so they are not changed: " + reason);
}

void LogoStore::copy_preview_copies()
{
    for (Slot slot : PreviewCopyOrder)
        copy_scratch_file(slot_of(slot).system_file, slot_of(slot).preview_copy);
}

std::exception_ptr LogoStore::load_previews()
{
    // Each preview loads on its own. A slot whose system logo does not
    // exist shows nothing, whatever older copy is left in the staging
    // folder, except the start-up slot: the machine then shows the screen
    // built into its system files, and so does the preview. Any other
    // failure is kept for the report while the other previews still load.
    std::exception_ptr first_failure;
    for (Slot slot : PreviewLoadOrder) {
        vcl::TPicture& preview = m_view.Preview(slot);
        if (file_missing(slot_of(slot).system_file)) {
            preview.Assign(slot == Slot::StartUp ? built_in_start_up_screen() : vcl::TPicture());
            continue;
        }
        try {
            preview.LoadFromFile(slot_of(slot).preview_load);
        } catch (rtl::Exception const&) {
            if (!first_failure)
                first_failure = std::current_exception();
        }
    }
    return first_failure;
}

}
