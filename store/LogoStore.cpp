#include "store/LogoStore.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TextFile.h"
#include "platform/vcl/graphics/Picture.h"
#include "store/FileOperations.h"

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
    // The home record: the folder the program ran from last time. It is
    // rewritten, through a scratch file, only when that folder differs from
    // the current directory.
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
        delete_file(HomeRecordName);
        rename_file(HomeRecordScratchName, HomeRecordName);
    }

    // The one-time backup: made by the first run that finds no backup folder,
    // never refreshed after.
    if (!directory_exists(BackupFolderName)) {
        make_directory_checked(BackupFolderName);
        set_current_directory(backup_folder_of(m_state.HomeDir));
        for (auto const& logo : LogoSlots)
            copy_file(logo.system_file, logo.backup_name);
        set_current_directory(m_state.HomeDir);
    }

    // The staging folder. The flag says this run tried to make it, so that
    // the close-down removes it again.
    if (!directory_exists(StagingFolder)) {
        create_directory(StagingFolder);
        m_state.TempCreated = true;
    }

    copy_preview_copies();
    load_previews();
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
    // Each marked slot loads the chosen file anew and writes it over its
    // system logo; the first failure ends the confirm with the panel open
    // and the marks kept, so that a second confirm retries them all.
    for (auto const& logo : LogoSlots) {
        if (!m_state.ChangeFlag(logo.slot))
            continue;
        vcl::TPicture chosen;
        chosen.LoadFromFile(m_view.ChosenFileName());
        // An empty file loads as an empty bitmap, and writing that over a
        // system logo would destroy the logo: it is refused as a bitmap that
        // is not valid, before the preview or the logo changes.
        if (chosen.Kind() == vcl::GraphicKind::Bitmap && chosen.Empty())
            throw rtl::EInvalidGraphic("Bitmap image is not valid");
        vcl::TPicture& preview = m_view.Preview(logo.slot);
        preview.Assign(chosen);
        preview.SaveToFile(logo.system_file);
    }
    m_view.HideChooser();
}

void LogoStore::Cancel()
{
    m_view.HideChooser();
}

void LogoStore::RestoreBackups()
{
    // The copies over the system logos come before any step that can fail,
    // so a failing preview load never stops the restore itself.
    set_current_directory(backup_folder_of(m_state.HomeDir));
    for (auto const& logo : LogoSlots)
        copy_file(logo.backup_name, logo.system_file);
    set_current_directory(m_state.HomeDir);

    copy_preview_copies();
    load_previews();
}

void LogoStore::copy_preview_copies()
{
    for (Slot slot : PreviewCopyOrder)
        copy_file(slot_of(slot).system_file, slot_of(slot).preview_copy);
}

void LogoStore::load_previews()
{
    for (Slot slot : PreviewLoadOrder)
        m_view.Preview(slot).LoadFromFile(slot_of(slot).preview_load);
}

}
