// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/volumes/fat/MtoolsListing.h"

#include <cstring>

namespace win32 {

namespace {

// Turns the text output of two listing programs into values, and works out the case in which a
// short name shows. Both parsers cut the text at newlines and skip a line that does not fit the
// expected shape, so unexpected text shortens the result instead of failing. A directory line is
// read outward from its date: size and short name to the left, time and long name to the right.
// The rename rule first asks the short-name check whether a name can do without a long one. The
// functions share no state, and what they return holds its own copies, not views of the text.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool digits_at(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i]))
            return false;
    }
    return true;
}

// "yyyy-mm-dd" at `at`.
bool date_at(std::string_view line, std::size_t at)
{
    // Needs at + 10 <= line.size(): the dashes are read by index with no check of their own, and
    // the loop in entry_of_line keeps to that bound.
    return digits_at(line, at, 4) && line[at + 4] == '-' && digits_at(line, at + 5, 2) && line[at + 7] == '-'
        && digits_at(line, at + 8, 2);
}

// The length of "h:mm" or "hh:mm" at `at`, or 0.
std::size_t time_at(std::string_view line, std::size_t at)
{
    std::size_t hour = 0;
    while (hour < 2 && digits_at(line, at + hour, 1))
        ++hour;
    if (hour == 0 || at + hour >= line.size() || line[at + hour] != ':' || !digits_at(line, at + hour + 1, 2))
        return 0;
    // The colon and two minute digits add three: "9:05" gives 4, "14:30" gives 5.
    return hour + 3;
}

std::size_t skip_spaces(std::string_view line, std::size_t at)
{
    while (at < line.size() && line[at] == ' ')
        ++at;
    return at;
}

std::string_view trimmed_right(std::string_view text)
{
    // The parsers split at '\n' alone, so a line ending in "\r\n" still carries its '\r' here.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool has_lower(std::string_view part)
{
    for (char c : part) {
        if (c >= 'a' && c <= 'z')
            return true;
    }
    return false;
}

bool has_upper(std::string_view part)
{
    for (char c : part) {
        if (c >= 'A' && c <= 'Z')
            return true;
    }
    return false;
}

std::string in_case(std::string_view part, bool lower)
{
    std::string out(part);
    for (char& c : out) {
        if (lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!lower && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// One entry line, or nothing for any other line.
std::optional<MtoolsEntry> entry_of_line(std::string_view line)
{
    // The date is the first "yyyy-mm-dd" after a space: a short name, of
    // at most eight characters, a space and three, cannot hold one.
    std::size_t date = std::string_view::npos;
    // Starts at 1 because the character before the date is read too. The bound is written as a sum
    // since size() - 10 would wrap round on a shorter line.
    for (std::size_t at = 1; at + 10 <= line.size(); ++at) {
        if (line[at - 1] == ' ' && date_at(line, at)) {
            date = at;
            break;
        }
    }
    if (date == std::string_view::npos)
        return std::nullopt;
    std::size_t const time = skip_spaces(line, date + 10);
    std::size_t const time_length = time_at(line, time);
    // An unmoved position means no space parted date and time.
    if (time == date + 10 || time_length == 0)
        return std::nullopt;

    // Before the date: the short name, spaces, the size or <DIR>, spaces.
    std::string_view const before = trimmed_right(line.substr(0, date));
    // Searched from the right, because the short name has spaces of its own: "LOGO     SYS
    // 12345" splits into "LOGO     SYS" and "12345".
    std::size_t const size_start = before.rfind(' ');
    if (size_start == std::string_view::npos)
        return std::nullopt;
    std::string_view const size = before.substr(size_start + 1);
    std::string_view const short_text = trimmed_right(before.substr(0, size_start));
    if (short_text.empty())
        return std::nullopt;
    MtoolsEntry entry;
    entry.folder = size == "<DIR>";
    if (!entry.folder) {
        if (size.empty() || !digits_at(size, 0, size.size()))
            return std::nullopt;
        for (char c : size)
            entry.size = entry.size * 10 + static_cast<std::uint64_t>(c - '0');
    }

    std::string_view const base = short_text.substr(0, short_text.find(' '));
    std::string_view extension;
    if (std::size_t const gap = short_text.find(' '); gap != std::string_view::npos)
        extension = short_text.substr(skip_spaces(short_text, gap));
    // A part without letters, or an empty extension, gets false.
    entry.short_case = { has_lower(base) && !has_upper(base), has_lower(extension) && !has_upper(extension) };

    std::string_view const rest = line.substr(time + time_length);
    // Exactly two spaces are taken off, so any further leading space stays part of the long name.
    if (rest.size() > 2 && rest[0] == ' ' && rest[1] == ' ' && !trimmed_right(rest.substr(2)).empty()) {
        entry.name = std::string(trimmed_right(rest.substr(2)));
    } else {
        entry.name = std::string(base);
        if (!extension.empty())
            entry.name.append(".").append(extension);
    }
    if (entry.name == "." || entry.name == "..")
        return std::nullopt;
    return entry;
}

}

std::vector<MtoolsEntry> parse_directory_listing(std::string_view text)
{
    std::vector<MtoolsEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (auto entry = entry_of_line(text.substr(start, end - start)))
            entries.push_back(std::move(*entry));
        // With no final newline, end is text.size(), and the step past it ends the loop.
        start = end + 1;
    }
    return entries;
}

std::unordered_map<std::string, DWORD> parse_attribute_listing(std::string_view text)
{
    std::unordered_map<std::string, DWORD> attributes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view const line = trimmed_right(text.substr(start, end - start));
        start = end + 1;
        // The letters stand before the drive, "::/" or "Q:/".
        std::size_t const drive = line.find(":/");
        // At 0 there is no drive character before the colon, and drive - 1 below would wrap round.
        if (drive == std::string_view::npos || drive == 0)
            continue;
        // Leaves out the drive character as well. In "::/" the match is at the second colon, so
        // the first one counts as the drive.
        std::string_view const flags = line.substr(0, drive - 1);
        // Only the letters and the spaces between them stand there.
        if (flags.find_first_not_of(" ASHR") != std::string_view::npos)
            continue;
        std::string_view const path = line.substr(drive + 2);
        // Without a slash, rfind gives npos, and adding 1 wraps to 0, which takes the whole path.
        std::string_view const name = path.substr(path.rfind('/') + 1);
        if (name.empty())
            continue;
        DWORD value = 0;
        for (char c : flags) {
            if (c == 'A')
                value |= FILE_ATTRIBUTE_ARCHIVE;
            else if (c == 'S')
                value |= FILE_ATTRIBUTE_SYSTEM;
            else if (c == 'H')
                value |= FILE_ATTRIBUTE_HIDDEN;
            else if (c == 'R')
                value |= FILE_ATTRIBUTE_READONLY;
        }
        // An entry with no letters is stored as 0, so it differs from a name not listed. Of two
        // paths with the same last component, the later one wins.
        attributes[std::string(name)] = value;
    }
    return attributes;
}

std::optional<ShortNameCase> short_name_case(std::string_view name)
{
    std::size_t const dot = name.find('.');
    std::string_view const base = name.substr(0, dot);
    std::string_view const extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // The search for a second dot is needed besides the length check: "a.b.c" has the
    // three-character extension "b.c". A bare trailing dot, as in "logo.", is refused too.
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string_view::npos
        || (dot != std::string_view::npos && extension.empty()))
        return std::nullopt;
    for (std::string_view const part : { base, extension }) {
        for (char c : part) {
            // Made unsigned so that bytes of UTF-8 sequences compare above 0x7e even where char is
            // signed.
            auto const byte = static_cast<unsigned char>(c);
            if (byte < 0x21 || byte > 0x7e || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr)
                return std::nullopt;
        }
        // "Logo.sys" is refused for its mixed base, while "LOGO.sys" passes with only
        // lower_extension set.
        if (has_lower(part) && has_upper(part))
            return std::nullopt;
    }
    return ShortNameCase { has_lower(base), has_lower(extension) };
}

std::string name_after_rename(std::string_view spelling, ShortNameCase source_case)
{
    if (!short_name_case(spelling))
        return std::string(spelling);
    std::size_t const dot = spelling.find('.');
    // The spelling's own case is dropped from here on: "SETUP.ini" with only lower_base set
    // becomes "setup.INI". The check above has left at most one dot and only ASCII characters,
    // which in_case can convert.
    std::string name = in_case(spelling.substr(0, dot), source_case.lower_base);
    if (dot != std::string_view::npos) {
        name.push_back('.');
        name.append(in_case(spelling.substr(dot + 1), source_case.lower_extension));
    }
    return name;
}

}
