// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the mtools programs the FAT volume runs.
#include "platform/win32/volumes/fat/MtoolsCalls.h"

#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/volumes/fat/FatPaths.h"

#include <cerrno>
#include <cstdlib>
#include <unordered_map>

namespace win32 {

namespace {

// A path as the programs take an existing entry: they match it as a
// pattern, in which '[' opens a set of characters, so a '[' of a name is
// given as the set of it alone. ('*' and '?' cannot be in a Windows name.)
std::string drive_path(std::string const& path)
{
    std::string argument = mtools_drive;
    for (char c : path)
        argument += c == '[' ? std::string("[[]") : std::string(1, c);
    return argument;
}

// A path as the programs take a name to make: the folders on the way are
// matched, the last name is taken as it is.
std::string new_drive_path(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    return drive_path(path.substr(0, slash + 1)) + path.substr(slash + 1);
}

// A name as a pattern that matches it alone: its last character as a set,
// so that a folder's name lists the folder itself rather than what it holds.
std::string pattern_for(std::string_view name)
{
    return std::string(name.substr(0, name.size() - 1)) + "[" + name.back() + "]";
}

std::optional<std::uint64_t> number_after(std::string const& text, std::string const& label)
{
    std::size_t const at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoull(text.c_str() + at + label.size(), nullptr, 10);
}

}

std::string first_error_line(MtoolsRun const& run)
{
    std::string line = run.errors.substr(0, run.errors.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool MtoolsCalls::can_ask_for(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '[' || c == ']' || c == '*' || c == '?' || c == '\\')
            return false;
    }
    return true;
}

std::optional<std::string> MtoolsCalls::pattern_of(std::string_view pattern)
{
    for (char c : pattern) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '[' || c == ']' || c == '\\')
            return std::nullopt;
    }
    // "*.*" and "x.*" match names without a dot on Windows; the programs
    // would not list those.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return std::nullopt;
    return std::string(pattern);
}

MtoolsRun MtoolsCalls::file_system_size(std::optional<std::uint64_t>& bytes) const
{
    MtoolsRun info = run_mtools(m_image, { "minfo", mtools_drive });
    bytes.reset();
    if (!info.ok())
        return info;
    auto const sector_size = number_after(info.output, "sector size: ");
    auto sectors = number_after(info.output, "small size: ");
    if (!sectors || *sectors == 0)
        sectors = number_after(info.output, "big size: ");
    if (sector_size && sectors)
        bytes = *sector_size * *sectors;
    return info;
}

int MtoolsCalls::list(std::string const& folder, std::string const& pattern, std::vector<MtoolsListedEntry>& entries) const
{
    // The names, sizes and kinds, and the attributes: two programs, run
    // side by side.
    std::string const where = pattern.empty() ? (folder == "/" ? drive_path(folder) : drive_path(folder) + "/")
                                              : drive_path(folder == "/" ? folder : folder + "/") + pattern;
    std::vector<MtoolsRun> const runs = run_mtools_together(m_image,
        { { "mdir", "-a", "-f", where }, { "mattrib", pattern.empty() ? drive_path(fat_join(folder, "*")) : where } });
    MtoolsRun const& directory = runs[0];
    MtoolsRun const& attributes = runs[1];
    if (!directory.ok()) {
        int const error_number = errno_of_mtools_failure(directory);
        return pattern.empty() || error_number != ENOENT ? error_number : 0;
    }
    // An empty folder has nothing to match "*", which mattrib reports.
    if (!attributes.ok() && errno_of_mtools_failure(attributes) != ENOENT)
        return errno_of_mtools_failure(attributes);
    std::unordered_map<std::string, DWORD> flags;
    if (attributes.ok()) {
        for (auto& [name, value] : parse_attribute_listing(attributes.output))
            flags[name_key(name)] = value;
    }
    for (MtoolsEntry& listed : parse_directory_listing(directory.output)) {
        auto const found = flags.find(name_key(listed.name));
        DWORD const set = found == flags.end() ? FILE_ATTRIBUTE_ARCHIVE : found->second;
        entries.push_back({ std::move(listed), set });
    }
    return 0;
}

int MtoolsCalls::list_name(std::string const& folder, std::string const& name, std::vector<MtoolsListedEntry>& entries) const
{
    return list(folder, pattern_for(name), entries);
}

int MtoolsCalls::copy_out(std::string const& path, int output_fd) const
{
    MtoolsRun const run = run_mtools(m_image, { "mcopy", drive_path(path), "-" }, -1, output_fd);
    return run.ok() ? 0 : errno_of_mtools_failure(run);
}

MtoolsRun MtoolsCalls::copy_in(std::string const& source, std::string const& target, int input_fd) const
{
    std::string const from = source.empty() ? std::string(mtools_input) : drive_path(source);
    return run_mtools(m_image, { "mcopy", from, new_drive_path(target) }, input_fd);
}

MtoolsRun MtoolsCalls::add_attributes(DWORD attributes, std::string const& path) const
{
    std::vector<std::string> arguments { "mattrib" };
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        arguments.push_back("+r");
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        arguments.push_back("+h");
    if ((attributes & FILE_ATTRIBUTE_SYSTEM) != 0)
        arguments.push_back("+s");
    arguments.push_back(drive_path(path));
    return run_mtools(m_image, arguments);
}

MtoolsRun MtoolsCalls::set_read_only(std::string const& path, bool read_only) const
{
    return run_mtools(m_image, { "mattrib", read_only ? "+r" : "-r", drive_path(path) });
}

MtoolsRun MtoolsCalls::rename_within(std::string const& from, std::string const& to) const
{
    return run_mtools(m_image, { "mren", "-D", "o", drive_path(from), new_drive_path(to) });
}

MtoolsRun MtoolsCalls::move(std::string const& from, std::string const& to) const
{
    return run_mtools(m_image, { "mmove", "-D", "o", drive_path(from), new_drive_path(to) });
}

MtoolsRun MtoolsCalls::remove_file(std::string const& path) const
{
    return run_mtools(m_image, { "mdel", drive_path(path) });
}

MtoolsRun MtoolsCalls::make_folder(std::string const& path) const
{
    return run_mtools(m_image, { "mmd", new_drive_path(path) });
}

MtoolsRun MtoolsCalls::remove_folder(std::string const& path) const
{
    return run_mtools(m_image, { "mrd", drive_path(path) });
}

}
