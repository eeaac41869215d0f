// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the mtools programs the FAT volume runs.
#include "platform/win32/volumes/fat/MtoolsCalls.h"

#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/volumes/fat/FatPaths.h"

#include <algorithm>
#include <cctype>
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

// The two programs that list `folder`'s entries matching `pattern` (all
// of them with none): the names, sizes and kinds, and the attributes.
std::vector<std::vector<std::string>> listing_commands(std::string const& folder, std::string const& pattern)
{
    std::string const where = pattern.empty() ? (folder == "/" ? drive_path(folder) : drive_path(folder) + "/")
                                              : drive_path(folder == "/" ? folder : folder + "/") + pattern;
    return { { "mdir", "-a", "-f", where }, { "mattrib", pattern.empty() ? drive_path(fat_join(folder, "*")) : where } };
}

// What those two programs said, as entries.
int listed_entries(std::string const& pattern, MtoolsRun const& directory, MtoolsRun const& attributes,
    std::vector<MtoolsListedEntry>& entries)
{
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

// One pattern that matches every name of `names` (all of one length) and
// only names of that length: each place the one character all the names
// have there, or the set of theirs in either case; the last place always a
// set, so that a folder's name lists the folder itself. Nothing when a set
// would hold a character that means more in one ('-', '^', '!').
std::optional<std::string> pattern_of_names(std::vector<std::string> const& names)
{
    std::string pattern;
    std::size_t const length = names.front().size();
    for (std::size_t at = 0; at < length; ++at) {
        std::string set;
        for (std::string const& name : names) {
            for (char c : { name[at], static_cast<char>(std::tolower(static_cast<unsigned char>(name[at]))),
                     static_cast<char>(std::toupper(static_cast<unsigned char>(name[at]))) }) {
                if (set.find(c) == std::string::npos)
                    set += c;
            }
        }
        bool const one = set.size() == 1 || (set.size() == 2 && std::tolower(static_cast<unsigned char>(set[0])) == std::tolower(static_cast<unsigned char>(set[1])));
        if (one && at + 1 < length) {
            pattern += names.front()[at];
            continue;
        }
        if (set.find_first_of("-^!") != std::string::npos)
            return std::nullopt;
        pattern += "[" + set + "]";
    }
    return pattern;
}

// Whether `name` matches the pattern pattern_of_names makes of `names`.
bool matches_names(std::vector<std::string> const& names, std::string_view name)
{
    if (name.size() != names.front().size())
        return false;
    for (std::size_t at = 0; at < name.size(); ++at) {
        auto const lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
        if (std::none_of(names.begin(), names.end(), [&](std::string const& one) { return lower(one[at]) == lower(name[at]); }))
            return false;
    }
    return true;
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
    std::vector<MtoolsRun> const runs = run_mtools_together(m_image, listing_commands(folder, pattern));
    return listed_entries(pattern, runs[0], runs[1], entries);
}

int MtoolsCalls::list_name(std::string const& folder, std::string const& name, std::vector<MtoolsListedEntry>& entries) const
{
    return list(folder, pattern_for(name), entries);
}

MtoolsReadAhead::MtoolsReadAhead(MtoolsImage const& image, std::vector<MtoolsFolderAsk> asks)
    : m_asks(std::move(asks))
{
    // Per ask: the names' listing and attributes (unless the folder is
    // listed whole), their bytes to the standard output, and the whole
    // listing when asked.
    std::vector<std::vector<std::string>> commands;
    for (MtoolsFolderAsk const& ask : m_asks) {
        std::optional<std::string> pattern = ask.names.empty() ? std::nullopt : pattern_of_names(ask.names);
        m_patterns.push_back(pattern);
        if (pattern && !ask.whole) {
            for (auto& command : listing_commands(ask.folder, *pattern))
                commands.push_back(std::move(command));
        }
        if (pattern)
            commands.push_back({ "mcopy", drive_path(ask.folder == "/" ? ask.folder : ask.folder + "/") + *pattern, "-" });
        if (ask.whole) {
            for (auto& command : listing_commands(ask.folder, {}))
                commands.push_back(std::move(command));
        }
    }
    m_started = std::make_unique<MtoolsStarted>(image, commands);
}

std::vector<MtoolsFolderAnswer> MtoolsReadAhead::answers()
{
    std::vector<MtoolsRun> const runs = m_started->finish();
    std::vector<MtoolsFolderAnswer> answers(m_asks.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < m_asks.size(); ++i) {
        MtoolsFolderAsk const& ask = m_asks[i];
        MtoolsFolderAnswer& answer = answers[i];
        MtoolsRun const* copy = nullptr;
        if (m_patterns[i] && !ask.whole) {
            answer.named_error = listed_entries(*m_patterns[i], runs[run], runs[run + 1], answer.named);
            run += 2;
        }
        if (m_patterns[i])
            copy = &runs[run++];
        if (ask.whole) {
            answer.whole_error = listed_entries({}, runs[run], runs[run + 1], answer.all);
            run += 2;
            // The names' entries are those of the whole listing the pattern
            // matches, in its order. One that the programs matched by a
            // short name alone is not among them: the bytes copied are then
            // more than these files hold, and not taken.
            answer.named_error = answer.whole_error;
            for (MtoolsListedEntry const& entry : answer.all) {
                if (m_patterns[i] && matches_names(ask.names, entry.listed.name))
                    answer.named.push_back(entry);
            }
        }
        if (copy == nullptr) {
            // No one pattern matches these names: they are asked for when
            // they are needed.
            answer.named_error = answer.contents_error = EINVAL;
            continue;
        }
        answer.contents_error = copy->ok() ? 0 : errno_of_mtools_failure(*copy);
        if (copy->ok())
            answer.contents = copy->output;
    }
    return answers;
}

std::unique_ptr<MtoolsReadAhead> MtoolsCalls::read_ahead(std::vector<MtoolsFolderAsk> asks) const
{
    return std::make_unique<MtoolsReadAhead>(m_image, std::move(asks));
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
