// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - drive letters mapped to host folders.
//
// The map is a folder of symbolic links named by drive letter and colon
// ("c:", "d:", ...), each pointing at the host folder that is that drive's
// root: the form of Wine's dosdevices folder, so a user can reuse one. The
// user's map lives at $XDG_CONFIG_HOME/quorvane/dosdevices
// (~/.config/quorvane/dosdevices when the variable is unset); when it does
// not exist it is created holding "z:" pointing at "/", so that every host
// path has a Windows name.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace win32 {

class Volume;

// The user's map folder, as described above, made when missing.
std::string default_drive_map_folder();
// The same when it exists; nothing is made.
std::optional<std::string> existing_drive_map_folder();

// Reads the drive map from a dosdevices-form folder. Which folder is used
// is decided once at start-up; the links are read when this is called.
void use_drive_map_folder(std::string const& folder);

// Uses a map given directly: lower-case letter -> host root folder. For tests.
void use_drive_map(std::map<char, std::string> const& roots);

// The map in use, or nothing while none has been chosen (the user's own map
// is then read on first use). With forget_drive_map, lets a test put back
// what it found.
std::optional<std::map<char, std::string>> chosen_drive_map();
void forget_drive_map();

// The host folder of a drive's root, for a letter in either case, or nothing
// when the letter is not mapped. The folder need not exist.
std::optional<std::string> drive_root(char letter);

// The volume behind a drive letter in either case (volumes/VolumeRegistry.h),
// or null for a letter that is not mapped.
std::shared_ptr<Volume> volume_of_drive(char letter);

// Why the map's folder could not be read (UTF-8), or empty when it was read
// whole: a letter missing from a map that could not be read is no answer.
std::string drive_map_unread();

// The mapped letters, lower case, in letter order.
std::string mapped_drives();

// Sets the current directory and the per-drive current directories back to
// their state at start: the Windows name of the host's current directory
// (under the drive whose root holds it, else under z:), every other drive
// at its root. Called after the map changes.
void reset_current_directories();

}
