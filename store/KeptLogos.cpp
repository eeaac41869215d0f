// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/KeptLogos.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/Windows.h"
#include "store/BackupRecord.h"
#include "store/FileOperations.h"

#include <ctime>

namespace store {

using win32::inside;

namespace {

// The date is the local one, and its ten characters, as in "2027-01-03", fit the buffer with the
// ending zero.
std::string today()
{
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// "logos.sys", or "logos (2).sys" when that is taken, as many as
// TriesForAFreeName; a name that cannot be looked up is raised, never
// taken for free or taken.
std::string free_name_in(std::string const& folder, std::string const& name)
{
    std::string candidate = name;
    std::size_t const dot = name.rfind('.');
    // With "logos.sys" and "logos (2).sys" taken, the third look finds "logos (3).sys" free. The
    // highest number tried is TriesForAFreeName itself.
    for (int number = 2; is_there(inside(folder, candidate)).checked(); ++number) {
        if (number > TriesForAFreeName)
            throw rtl::Exception("No free name was found in " + folder + " to keep " + name + " in");
        // The name must hold a dot, as each slot's backup name does: without one, the second
        // substr would throw.
        candidate = name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
    }
    return candidate;
}

}

std::optional<std::string> keep_unknown_logo(LogoSlot const& logo, std::string const& home_folder,
    std::string const& backup_folder, DriveIdentity const& drive)
{
    auto const bytes = read_file_if_there(logo.system_file).checked();
    if (!bytes)
        return std::nullopt;
    // A backup without this logo settles nothing, so the next test still runs.
    if (auto const original = read_file_if_there(inside(backup_folder, logo.backup_name)).checked(); original && *original == *bytes)
        return std::nullopt;
    // The record of the last write is compared as a SHA-256 in hex, not as bytes.
    if (auto const written = last_written(backup_folder, logo.backup_name); written && *written == sha256_hex(*bytes))
        return std::nullopt;
    std::string const folder = inside(home_folder, "kept logos " + drive.name + " " + today());
    // A second logo kept on the same day finds the folder made, and CreateDirectoryA would fail on
    // it.
    if (!is_directory(folder).checked() && !CreateDirectoryA(folder.c_str(), nullptr))
        raise(failure_of_last_call());
    std::string const name = free_name_in(folder, logo.backup_name);
    // The bytes written are those compared above, not a second read. A failure raises here, before
    // the caller overwrites the logo.
    write_new_file(folder, name, *bytes).checked();
    return inside(folder, name);
}

std::string kept_logos_said(KeptLogos const& kept)
{
    std::string said;
    for (auto const& [logo, copy] : kept) {
        if (!said.empty())
            said += " ";
        said += "The logo " + logo + " was neither its original nor what Quorvane last wrote to it, so it was kept "
            + "in " + copy + " before it was written over.";
    }
    return said;
}

}
