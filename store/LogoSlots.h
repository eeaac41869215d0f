// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the three logo slots and the program's fixed names.
//
// Every path is a literal, used exactly as written; the file system compares
// names without regard to case, so "c:\temp\logo.bmp" and
// "C:\temp\logo.bmp" name the same file.
#pragma once

#include <array>

namespace store {

enum class Slot {
    StartUp,
    Shutting,
    Off,
};

struct LogoSlot {
    Slot slot;
    char const* preview_control; // the window's image control
    char const* caption;         // shown under the preview
    char const* system_file;     // the logo the operating system displays
    char const* backup_name;     // inside the backup folder
    // The names of an earlier version's preview copies in the staging
    // folder, as copied and deleted and as loaded; the previews are now
    // read straight from the system logos.
    char const* preview_copy;
    char const* preview_load;
};

inline constexpr std::array<LogoSlot, 3> LogoSlots { {
    { Slot::StartUp, "ImageStartUp", "Start Up", "c:\\logo.sys", "logo.sys", "c:\\temp\\logo.bmp", "C:\\temp\\logo.bmp" },
    { Slot::Shutting, "ImageShutting", "Shutting Down", "c:\\windows\\logow.sys", "logow.sys", "c:\\temp\\logow.bmp", "C:\\temp\\logow.bmp" },
    { Slot::Off, "ImageOff", "Switch Off", "c:\\windows\\logos.sys", "logos.sys", "c:\\temp\\logos.bmp", "C:\\temp\\logos.bmp" },
} };

inline constexpr LogoSlot const& slot_of(Slot slot) { return LogoSlots[static_cast<std::size_t>(slot)]; }

// The program's own files and folders.
inline constexpr char const* HomeRecordName = "logo.dat";
inline constexpr char const* HomeRecordScratchName = "logotemp.dat";
inline constexpr char const* BackupFolderName = "original";
// Inside the backup folder: the backup names of the logos that did not exist
// when it was made, one a line. A backup folder without it was made before
// the program kept it.
inline constexpr char const* AbsentRecordName = "absent.dat";
// Inside the backup folder: the identity of the drive it was made from
// (DriveIdentity.h).
inline constexpr char const* DriveRecordName = "drive.dat";
// Where an earlier version of the program staged copies of the logos, under
// the slots' preview copy names. Nothing is written there now; a folder
// left holding only such copies is removed (LeftOvers.h).
inline constexpr char const* StagingFolder = "c:\\temp";

// The system files that hold the start-up screen shown when there is no
// start-up logo, in the order they are tried: "winboot.sys" is the same
// file on a machine whose "io.sys" is another system's.
inline constexpr std::array<char const*, 2> BuiltInScreenFiles { "c:\\io.sys", "c:\\winboot.sys" };

}
