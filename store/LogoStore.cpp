// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/LogoStore.h"

#include "logo/LogoCheck.h"
#include "logo/LogoEncoder.h"
#include "logo/MakeLogo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileStream.h"
#include "platform/rtl/TextFile.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/win32/Failure.h"
#include "platform/win32/functions/ExpectedReads.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/Types.h"
#include "quorvane-logo/PictureReader.h"
#include "store/Backup.h"
#include "store/BackupRecord.h"
#include "store/ChosenBitmap.h"
#include "store/DriveCheck.h"
#include "store/FileOperations.h"
#include "store/KeptLogos.h"
#include "store/LeftOvers.h"
#include "store/NameList.h"
#include "store/NoBackup.h"
#include "store/NotALogo.h"
#include "store/Report.h"
#include "store/StartUpScreen.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

namespace store {

using win32::inside;

namespace {

// The picture object's message for a file that is no valid bitmap.
char const invalid_bitmap[] = "Bitmap image is not valid";

// "a PNG picture", as the file's first bytes say.
std::string picture_kind(std::span<std::uint8_t const> bytes)
{
    auto starts = [&](std::string_view magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    if (starts("\x89PNG"))
        return "a PNG picture";
    if (starts("\xFF\xD8\xFF"))
        return "a JPEG picture";
    if (starts("GIF8"))
        return "a GIF picture";
    return "a bitmap of a form the companion reads";
}

// The previews are loaded in slot order.
constexpr Slot PreviewLoadOrder[] = { Slot::StartUp, Slot::Shutting, Slot::Off };


}

void LogoStore::operate(std::function<void(Report&)> const& body)
{
    // The body's own failure and those it kept while it went on end in
    // one report, and the run then counts as one that met an error.
    Report report;
    try {
        report.attempt([&] { body(report); });
    } catch (...) {
        // Not a failure of the program's (a fault of its own): it ends the
        // operation all the same.
        m_failed = true;
        throw;
    }
    if (report.failed())
        m_failed = true;
    report.raise();
}

void LogoStore::StartUpRefresh()
{
    operate([this](Report& report) {
        // The start-up's reads, asked for before the first of them.
        ExpectStartUp();
        remove_left_overs_unless_ended_cleanly();

        // Until the drive's backup exists no logo may be written: what the
        // start-up stopped at is kept for the report, with what it means.
        m_backup_ready = false;
        m_backup_ready = report.attempt([this] {
            try {
                refresh_home_record();
                // The one-time backup of this drive: made by the first run
                // that finds none of it, never refreshed after.
                m_drive = logo_drive_identity();
                m_backup_folder = backup_of_drive(m_drive);
            } catch (rtl::Exception const& error) {
                m_backup_failure = error.Message();
                std::rethrow_exception(explained_backup_failure(std::current_exception(), m_state.HomeDir));
            }
        });
        if (m_backup_ready)
            remove_old_staging_folder(m_backup_folder);
        else
            m_backup_failure_detail = report.detail();
        // The previews show what the drive holds whatever happened to the
        // backup: the one report then says what failed and what it means.
        load_previews(report);
    });
}

void LogoStore::ExpectStartUp()
{
    // The logos the previews read: a drive that is a disk image then asks
    // for all three at once.
    win32::expect_whole_reads({ slot_of(Slot::StartUp).system_file, slot_of(Slot::Shutting).system_file,
        slot_of(Slot::Off).system_file });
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
    if (current_directory().checked() != m_state.HomeDir) {
        rtl::TextFile scratch(HomeRecordScratchName);
        scratch.Rewrite();
        m_state.HomeDir = current_directory().checked();
        scratch.WriteLn(m_state.HomeDir);
        scratch.Close();
        // Unchecked: a record not replaced is rewritten by the next start.
        replace_file(HomeRecordScratchName, HomeRecordName).ignored();
    }
}

void LogoStore::CloseDown()
{
    // Nothing of the program's is on c: while it runs: the previews are read
    // straight from the logos.
    operate([this](Report&) {
        if (m_backup_ready && !m_failed)
            mark_ended_cleanly(m_state.HomeDir);
    });
}

void LogoStore::MarkLogo(Slot slot)
{
    m_state.ChangeFlag(slot) = true;
    m_view.ShowChooser();
}

void LogoStore::Confirm()
{
    operate([this](Report& report) {
        m_kept.clear();
        require_backup();
        // The drive may be another disk by now: a write goes only to the
        // drive whose backup exists.
        follow_logo_drive(m_drive, m_backup_folder, m_state.HomeDir);
        // The backup made or found at the start must still be there: a logo
        // replaced with it moved away could never be put back.
        std::string const backup_folder = inside(m_state.HomeDir, m_backup_folder);
        if (!is_directory(backup_folder).checked())
            throw rtl::Exception("The back-up folder " + backup_folder + " is not there, so no logo is changed");
        // The first failure ends the writes with the panel open and the
        // marks kept, so that a second confirm retries them all; failed or
        // not, every preview then shows what its logo holds.
        std::array<bool, 3> written {};
        bool went_on = true;
        bool const wrote = report.attempt([&] { went_on = write_chosen_file(written); });
        load_previews(report, written);
        // Cancelled at the question of a bitmap that is not a logo: nothing
        // was written, and the chooser stays with its marks.
        if (wrote && went_on)
            m_view.HideChooser();
        report_kept_logos(report);
    });
}

void LogoStore::keep_before_writing(LogoSlot const& logo, std::string const& backup_folder)
{
    if (auto const kept = keep_unknown_logo(logo, m_state.HomeDir, backup_folder, m_drive))
        m_kept.emplace_back(logo.system_file, *kept);
}

void LogoStore::report_kept_logos(Report& report)
{
    KeptLogos kept;
    kept.swap(m_kept);
    report.note(kept_logos_said(kept));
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
            chosen.emplace();
            if (!settle_chosen_file(*chosen, m_view.ChosenFileName()))
                return false;
        }
        std::string const backup_folder = inside(m_state.HomeDir, m_backup_folder);
        keep_before_writing(logo, backup_folder);
        chosen->SaveToFile(logo.system_file);
        // What the program wrote, so that the next write over it knows it
        // for the program's own.
        if (auto const now = read_file_if_there(logo.system_file).checked())
            record_written(backup_folder, logo.backup_name, *now);
        m_view.Preview(logo.slot).Assign(*chosen);
        written[static_cast<std::size_t>(logo.slot)] = true;
    }
    return true;
}

bool LogoStore::settle_chosen_file(vcl::TPicture& chosen, std::string const& file_name)
{
    // A bitmap that can be drawn is asked about from its start, before the
    // rest of it is read: only one to be written as it is is then read
    // whole, and a logo made of it reads its rows one at a time. A file no
    // longer than a logo is read once, its start being all of it; one read
    // again is checked again, since it may have changed since its start was.
    if (auto const bitmap = ChosenBitmap::open(file_name)) {
        auto load = [&] {
            if (auto const whole = bitmap->whole())
                chosen.LoadBitmapFromMemory(*whole);
            else
                chosen.LoadFromFile(file_name, vcl::LoadCheck::Drawable);
        };
        logo::CheckResult const result = bitmap->check();
        if (result.good()) {
            load();
            return bitmap->whole() || settle_not_a_logo(chosen, file_name);
        }
        switch (m_view.AskAboutNotALogo(not_a_logo_question(file_name, result))) {
        case NotALogoAnswer::Cancel:
            return false;
        case NotALogoAnswer::MakeLogo:
            chosen.LoadBitmapFromMemory(logo::encode_logo(made_logo(bitmap->rows(), file_name)));
            return true;
        case NotALogoAnswer::WriteAsItIs:
            load();
            return true;
        }
    }
    bool drawable = true;
    try {
        chosen.LoadFromFile(file_name, vcl::LoadCheck::Drawable);
    } catch (rtl::EInvalidGraphic const& error) {
        if (error.Message() != invalid_bitmap)
            throw;
        drawable = false;
    }
    return drawable ? settle_not_a_logo(chosen, file_name) : settle_not_a_bitmap(chosen, file_name);
}

logo::Logo LogoStore::made_logo(logo::PictureRows const& picture, std::string const& file_name)
{
    try {
        return logo::make_logo(picture, logo::MakeOptions {});
    } catch (rtl::Exception const&) {
        // Reading the picture's rows failed: said as it is.
        throw;
    } catch (std::bad_alloc const&) {
        throw rtl::EOutOfMemory();
    } catch (std::runtime_error const& error) {
        // The maker says why: the colour search refused the picture, or
        // ran out of memory of its own.
        throw rtl::EInvalidGraphic("No logo could be made of " + file_name, error.what());
    }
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
    chosen.LoadBitmapFromMemory(logo::encode_logo(made_logo(logo::rows_of(*chosen.Pixels()), file_name)));
    return true;
}

bool LogoStore::settle_not_a_bitmap(vcl::TPicture& chosen, std::string const& file_name)
{
    // The file's start says why, in the check's words; the companion's
    // readers say whether it is a picture all the same (a photo saved
    // under a ".bmp" name, a bitmap of a later header). Only a file of a
    // length the picture object reads is read whole for that.
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    {
        rtl::TFileStream stream(file_name, rtl::FileMode::OpenRead);
        size = stream.Size();
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, logo::check_head_size())));
        stream.ReadBuffer(bytes.data(), bytes.size());
        bool const whole = logo::check_needs_whole_file(bytes) || companion::is_picture_read(bytes);
        if (whole && size > bytes.size() && size <= vcl::max_bitmap_file_size) {
            bytes.resize(static_cast<std::size_t>(size));
            stream.ReadBuffer(bytes.data() + logo::check_head_size(), bytes.size() - logo::check_head_size());
        }
    }
    std::string const why = why_not_drawable(logo::check_logo_head(bytes, size));
    if (!companion::is_picture_read(bytes) || bytes.size() != size)
        throw rtl::EInvalidGraphic(invalid_bitmap, why);
    vcl::PixelImage picture;
    try {
        companion::PictureWarnings warnings;
        picture = companion::read_picture(bytes, file_name, warnings);
    } catch (companion::PictureError const&) {
        throw rtl::EInvalidGraphic(invalid_bitmap, why);
    } catch (std::bad_alloc const&) {
        throw rtl::EOutOfMemory();
    }
    if (m_view.AskAboutPicture(picture_question(file_name, why, picture_kind(bytes), picture.width, picture.height))
        != NotALogoAnswer::MakeLogo)
        return false;
    logo::Logo made;
    try {
        made = logo::make_logo(picture, logo::MakeOptions {});
    } catch (std::bad_alloc const&) {
        throw rtl::EOutOfMemory();
    } catch (std::runtime_error const&) {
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
    operate([this](Report& report) {
        m_kept.clear();
        require_backup();
        report.attempt([this] {
            // The drive may be another disk by now: its own backup, never
            // the one of the drive it was.
            follow_logo_drive(m_drive, m_backup_folder, m_state.HomeDir);
            restore_backup();
        });
        // Unchecked: the current directory is only where the chooser starts.
        set_current_directory(m_state.HomeDir).ignored();
        load_previews(report);
        report_kept_logos(report);
    });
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
    if (Outcome const entered = set_current_directory(backup_folder); !entered.ok()) {
        throw rtl::Exception("The back-up folder " + backup_folder + " cannot be entered, so nothing is restored",
            entered.failure().sentence);
    }
    Outcome first_failure = Done {};
    auto const absent = absent_logos("");
    for (auto const& logo : LogoSlots) {
        bool const was_absent = absent && std::find(absent->begin(), absent->end(), logo.backup_name) != absent->end();
        Outcome const step = was_absent ? delete_file(logo.system_file) : copy_file(logo.backup_name, logo.system_file);
        bool const already_gone = was_absent && !step.ok() && step.failure().code == ERROR_FILE_NOT_FOUND;
        if (first_failure.ok() && !step.ok() && !already_gone)
            first_failure = step;
    }
    first_failure.checked();
}

void LogoStore::require_backup() const
{
    if (m_backup_ready)
        return;
    std::string const reason = m_backup_failure.empty() ? "the start-up has not run" : m_backup_failure;
    throw rtl::Exception("The logos have no back-up yet, so they are not changed: " + reason, m_backup_failure_detail);
}

void LogoStore::load_previews(Report& report, std::array<bool, 3> const& loaded)
{
    for (Slot slot : PreviewLoadOrder) {
        if (!loaded[static_cast<std::size_t>(slot)])
            report.attempt([this, slot] { load_preview(slot); });
    }
}

void LogoStore::load_preview(Slot slot)
{
    // Read straight from the logo, so that the preview shows what the logo
    // holds now. A logo that does not exist shows nothing, except the
    // start-up logo: the machine then shows the screen built into its
    // system files, and so does the preview. A logo that cannot be read
    // shows nothing either, and says why.
    vcl::TPicture& preview = m_view.Preview(slot);
    Result<bool> const there = is_there(slot_of(slot).system_file);
    if (!there.ok()) {
        preview.Assign(vcl::TPicture());
        raise(there.failure());
    }
    if (!there.checked()) {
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
