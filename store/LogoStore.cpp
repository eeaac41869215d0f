// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/LogoStore.h"

#include "logo/LogoCheck.h"
#include "logo/LogoEncoder.h"
#include "logo/MakeLogo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TextFile.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/Types.h"
#include "store/Backup.h"
#include "store/BackupRecord.h"
#include "store/DriveCheck.h"
#include "store/FileOperations.h"
#include "store/KeptLogos.h"
#include "store/LeftOvers.h"
#include "store/NoBackup.h"
#include "store/NotALogo.h"
#include "store/StartUpScreen.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace store {

using win32::inside;

namespace {

// The previews are loaded in slot order.
constexpr Slot PreviewLoadOrder[] = { Slot::StartUp, Slot::Shutting, Slot::Off };

// "logow.sys and logos.sys", "drive.dat, logo.sys and absent.dat".
std::string listed(std::vector<std::string> const& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// Raises what a handler met: the failure of its own step, the failure of a
// preview load after it, or both in one report, so that an empty preview
// is never left unexplained.
void raise_failures(std::exception_ptr const& step_failure, std::exception_ptr const& load_failure)
{
    if (step_failure && load_failure) {
        std::string load_message;
        try {
            std::rethrow_exception(load_failure);
        } catch (rtl::Exception const& error) {
            load_message = error.Message();
        }
        try {
            std::rethrow_exception(step_failure);
        } catch (rtl::Exception const& error) {
            throw rtl::Exception(error.Message() + ". " + load_message);
        }
    }
    if (step_failure)
        std::rethrow_exception(step_failure);
    if (load_failure)
        std::rethrow_exception(load_failure);
}

// Notes in `failed` when the operation it lives in ends by an error: a
// step that failed may have left a temporary file behind, which the next
// start must then look for.
class FailureNote {
public:
    explicit FailureNote(bool& failed)
        : m_failed(failed)
        , m_errors(std::uncaught_exceptions())
    {
    }
    ~FailureNote()
    {
        if (std::uncaught_exceptions() > m_errors)
            m_failed = true;
    }
    FailureNote(FailureNote const&) = delete;
    FailureNote& operator=(FailureNote const&) = delete;

private:
    bool& m_failed;
    int m_errors;
};

}

void LogoStore::StartUpRefresh()
{
    FailureNote const note(m_failed);
    remove_left_overs_unless_ended_cleanly();

    // Until the drive's backup exists no logo may be written: what the
    // start-up stopped at is kept for the report.
    m_backup_ready = false;
    std::exception_ptr backup_failure;
    try {
        refresh_home_record();
        // The one-time backup of this drive: made by the first run that
        // finds none of it, never refreshed after.
        m_drive = logo_drive_identity();
        m_backup_folder = backup_of_drive(m_drive);
        m_backup_ready = true;
    } catch (rtl::Exception const& error) {
        m_backup_failure = error.Message();
        backup_failure = explained_backup_failure(std::current_exception(), m_state.HomeDir);
    }

    if (m_backup_ready)
        remove_old_staging_folder(m_backup_folder);
    // The previews show what the drive holds whatever happened to the
    // backup: one report then says what failed and what it means.
    raise_failures(backup_failure, load_previews());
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
    // Nothing of the program's is on c: while it runs: the previews are read
    // straight from the logos.
    if (m_backup_ready && !m_failed)
        mark_ended_cleanly(m_state.HomeDir);
}

void LogoStore::MarkLogo(Slot slot)
{
    m_state.ChangeFlag(slot) = true;
    m_view.ShowChooser();
}

void LogoStore::Confirm()
{
    FailureNote const note(m_failed);
    m_kept.clear();
    require_backup();
    // The drive may be another disk by now: a write goes only to the drive
    // whose backup exists.
    follow_logo_drive(m_drive, m_backup_folder, m_state.HomeDir);
    // The backup made or found at the start must still be there: a logo
    // replaced with it moved away could never be put back.
    std::string const backup_folder = inside(m_state.HomeDir, m_backup_folder);
    if (!directory_exists(backup_folder))
        throw rtl::Exception("The back-up folder " + backup_folder + " is not there, so no logo is changed");
    // The first failure ends the confirm with the panel open and the marks
    // kept, so that a second confirm retries them all; failed or not, every
    // preview then shows what its logo holds.
    std::array<bool, 3> written {};
    std::exception_ptr failure;
    bool went_on = true;
    try {
        went_on = write_chosen_file(written);
    } catch (...) {
        failure = std::current_exception();
    }
    std::exception_ptr const load_failure = load_previews(written);
    // Cancelled at the question of a bitmap that is not a logo: nothing
    // was written, and the chooser stays with its marks.
    if (!failure && went_on)
        m_view.HideChooser();
    raise_failures(take_kept_logos(failure), load_failure);
}

void LogoStore::keep_before_writing(LogoSlot const& logo, std::string const& backup_folder)
{
    if (auto const kept = keep_unknown_logo(logo, m_state.HomeDir, backup_folder, m_drive))
        m_kept.emplace_back(logo.system_file, *kept);
}

std::exception_ptr LogoStore::take_kept_logos(std::exception_ptr const& failure)
{
    KeptLogos kept;
    kept.swap(m_kept);
    return with_kept_logos(failure, kept);
}

bool LogoStore::write_chosen_file(std::array<bool, 3>& written)
{
    // The chosen file is read once, and only a picture that can be drawn
    // goes on: one that cannot (an empty file, pixel data cut short, a size
    // or encoding nothing draws) would destroy every logo it replaced. Its
    // headers tell, before the rest of it is read, and its pixels are not
    // decoded for that: the previews decode only what they show. Each
    // marked slot then writes it over its system logo, and its preview takes
    // it once the logo holds it.
    std::optional<vcl::TPicture> chosen;
    for (auto const& logo : LogoSlots) {
        if (!m_state.ChangeFlag(logo.slot))
            continue;
        if (!chosen) {
            std::string const chosen_file = m_view.ChosenFileName();
            chosen.emplace();
            chosen->LoadFromFile(chosen_file, vcl::LoadCheck::Drawable);
            if (!settle_not_a_logo(*chosen, chosen_file))
                return false;
        }
        std::string const backup_folder = inside(m_state.HomeDir, m_backup_folder);
        keep_before_writing(logo, backup_folder);
        chosen->SaveToFile(logo.system_file);
        // What the program wrote, so that the next write over it knows it
        // for the program's own.
        if (auto const now = read_file_if_there(logo.system_file))
            record_written(backup_folder, logo.backup_name, *now);
        m_view.Preview(logo.slot).Assign(*chosen);
        written[static_cast<std::size_t>(logo.slot)] = true;
    }
    return true;
}

bool LogoStore::settle_not_a_logo(vcl::TPicture& chosen, std::string const& file_name)
{
    auto const header = chosen.FileHeader();
    logo::CheckResult const result = logo::check_logo(header, chosen.Image());
    if (result.good())
        return true;
    switch (m_view.AskAboutNotALogo(not_a_logo_question(file_name, result))) {
    case NotALogoAnswer::Cancel:
        return false;
    case NotALogoAnswer::WriteAsItIs:
        return true;
    case NotALogoAnswer::MakeLogo:
        break;
    }
    logo::Logo made;
    try {
        made = logo::make_logo(*chosen.Pixels(), logo::MakeOptions {});
    } catch (std::bad_alloc const&) {
        throw rtl::EOutOfMemory();
    } catch (std::runtime_error const&) {
        // The colour search fails only when it runs out of memory.
        throw rtl::EOutOfMemory();
    }
    chosen.LoadBitmapFromMemory(logo::encode_logo(made));
    return true;
}

void LogoStore::Cancel()
{
    m_view.HideChooser();
}

void LogoStore::RestoreBackups()
{
    FailureNote const note(m_failed);
    m_kept.clear();
    require_backup();
    std::exception_ptr failure;
    try {
        follow_logo_drive(m_drive, m_backup_folder, m_state.HomeDir);
        restore_backup();
    } catch (...) {
        failure = std::current_exception();
    }
    set_current_directory(m_state.HomeDir);
    std::exception_ptr const load_failure = load_previews();
    raise_failures(take_kept_logos(failure), load_failure);
}

void LogoStore::restore_backup()
{
    // Only a whole backup of this drive is restored: one that lacks a copy,
    // or its records, would leave the logos half put back, so it is
    // reported with what it lacks and nothing of it is copied.
    std::string const backup_folder = inside(m_state.HomeDir, m_backup_folder);
    std::vector<std::string> const missing = missing_from_backup(backup_folder, m_drive);
    if (!missing.empty()) {
        throw rtl::Exception("The back-up in " + backup_folder + " is not whole, so nothing of it is restored: "
            + listed(missing) + (missing.size() == 1 ? " is missing" : " are missing"));
    }
    // Every copy is checked against what was recorded when the backup was
    // made before anything is written: a copy cut short is never restored.
    auto const recorded_absent = absent_logos(backup_folder);
    check_backup_copies(backup_folder, recorded_absent.value_or(std::vector<std::string>()));
    // A logo whose bytes are kept nowhere is kept before it is written over.
    for (auto const& logo : LogoSlots)
        keep_before_writing(logo, backup_folder);
    // Every slot is restored whatever happens to the others: a logo
    // recorded as absent when the backup was made is taken away again, and
    // any failure is reported once all are done. Nothing is copied when the
    // backup folder cannot be entered, since the names would then resolve
    // elsewhere.
    if (!set_current_directory(backup_folder))
        throw rtl::Exception("The back-up folder " + backup_folder + " cannot be entered, so nothing is restored");
    DWORD failure = ERROR_SUCCESS;
    auto const absent = absent_logos("");
    for (auto const& logo : LogoSlots) {
        bool const was_absent = absent && std::find(absent->begin(), absent->end(), logo.backup_name) != absent->end();
        DWORD const error
            = was_absent ? delete_file_result(logo.system_file) : copy_file_result(logo.backup_name, logo.system_file);
        if (error != ERROR_SUCCESS && !(was_absent && error == ERROR_FILE_NOT_FOUND) && failure == ERROR_SUCCESS)
            failure = error;
    }
    if (failure != ERROR_SUCCESS)
        throw rtl::EInOutError(failure);
}

void LogoStore::require_backup() const
{
    if (m_backup_ready)
        return;
    std::string const reason = m_backup_failure.empty() ? "the start-up has not run" : m_backup_failure;
    throw rtl::Exception("The logos have no back-up yet, so they are not changed: " + reason);
}

std::exception_ptr LogoStore::load_previews(std::array<bool, 3> const& loaded)
{
    std::exception_ptr first_failure;
    for (Slot slot : PreviewLoadOrder) {
        if (loaded[static_cast<std::size_t>(slot)])
            continue;
        try {
            load_preview(slot);
        } catch (rtl::Exception const&) {
            if (!first_failure)
                first_failure = std::current_exception();
        }
    }
    return first_failure;
}

void LogoStore::load_preview(Slot slot)
{
    // Read straight from the logo, so that the preview shows what the logo
    // holds now. A logo that does not exist shows nothing, except the
    // start-up logo: the machine then shows the screen built into its
    // system files, and so does the preview. A logo that cannot be read
    // shows nothing either, and says why.
    vcl::TPicture& preview = m_view.Preview(slot);
    if (file_missing(slot_of(slot).system_file)) {
        preview.Assign(slot == Slot::StartUp ? built_in_start_up_screen() : vcl::TPicture());
        return;
    }
    try {
        preview.LoadBitmapFromFile(slot_of(slot).system_file, vcl::LoadCheck::Drawable);
    } catch (rtl::Exception const& error) {
        preview.Assign(vcl::TPicture());
        if (!error.Detail().empty())
            throw;
        // A logo cut short on the drive draws as nothing: the report says
        // so, and which logo it is.
        throw rtl::Exception(error.Message(),
            std::string("The logo ") + slot_of(slot).system_file
                + " on the drive cannot be shown: it is cut short or damaged. Replace it, or restore the back-up.");
    }
}

}
