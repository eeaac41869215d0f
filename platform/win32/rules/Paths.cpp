// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - Windows path resolution.
#include "platform/win32/rules/Paths.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace win32 {

namespace {

// Empty pieces are kept: "a\\b\" gives "a", "", "b" and "", and an empty text gives one empty
// piece. The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // With `<=`, a text ending in a separator still yields its final empty piece, so full_path_of
    // does not take the component before it for the last one.
    while (start <= text.size()) {
        std::size_t const end = std::min(text.find('\\', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The directory a drive-relative name starts from: the current directory
// when it is on that drive, else the drive's own, else its root spelt with
// the letter as given.
std::string start_of_drive(char letter, CurrentDirectories const& directories)
{
    auto const slot = drive_slot(letter);
    // Slots are compared, not letters, so case does not matter; testing `slot` first keeps two
    // non-letters, both without a slot, from counting as the same drive.
    if (slot && drive_slot(directories.current[0]) == slot)
        return directories.current;
    if (slot && !directories.per_drive[*slot].empty())
        return directories.per_drive[*slot];
    return std::string { letter, ':', '\\' };
}

}

std::optional<std::size_t> drive_slot(char letter)
{
    // The cast is needed because toupper is undefined for negative values, which a plain char from
    // 0x80 up may have.
    int const upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z')
        return std::nullopt;
    return static_cast<std::size_t>(upper - 'A');
}

std::vector<std::string_view> components_of(std::string_view full_path)
{
    std::vector<std::string_view> parts;
    // The minimum matters for a path shorter than "X:\", where substr would throw if started past
    // the end.
    for (std::string_view part : split(full_path.substr(std::min<std::size_t>(3, full_path.size())))) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// Chooses a starting directory, then applies the rest of the name piece by piece to a stack of
// components. `error` is written only on failure.
std::optional<FullPath> full_path_of(std::string_view name, CurrentDirectories const& directories, DWORD& error)
{
    if (name.empty()) {
        error = ERROR_INVALID_NAME;
        return std::nullopt;
    }
    std::string given(name);
    for (char& c : given) {
        if (c == '/')
            c = '\\';
    }
    // The slashes are already turned, so "//server" is refused here too.
    if (given.size() >= 2 && given[0] == '\\' && given[1] == '\\') {
        error = ERROR_BAD_NETPATH;
        return std::nullopt;
    }

    // The start the name is resolved from, and the part of it still to apply.
    std::string start;
    std::string_view rest = given;
    if (given.size() >= 2 && given[1] == ':') {
        if (given.size() >= 3 && given[2] == '\\')
            start = std::string { given[0], ':', '\\' };
        else
            start = start_of_drive(given[0], directories);
        // "c:\x" leaves "\x", whose empty first piece the loop skips.
        rest.remove_prefix(2);
    } else if (given[0] == '\\') {
        start = directories.current.substr(0, 2) + "\\";
    } else {
        start = directories.current;
    }

    std::vector<std::string> parts;
    for (std::string_view part : components_of(start))
        parts.emplace_back(part);

    std::vector<std::string_view> const pieces = split(rest);
    bool const ends_in_separator = !rest.empty() && rest.back() == '\\';
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string piece(pieces[i]);
        bool const last = i + 1 == pieces.size();
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            // At the root there is nothing to pop, so "c:\..\x" is "c:\x".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        if (last) {
            while (!piece.empty() && (piece.back() == '.' || piece.back() == ' '))
                piece.pop_back();
            // A last piece of dots and spaces only, such as "...", vanishes.
            if (piece.empty())
                continue;
        } else if (piece.size() >= 2 && piece.back() == '.' && piece[piece.size() - 2] != '.') {
            // Just one period goes: "sub." becomes "sub", but "sub.." stays.
            piece.pop_back();
        }
        parts.push_back(std::move(piece));
    }

    FullPath full;
    full.path = start.substr(0, 2) + "\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            full.path += '\\';
        // For "C:\probe\x.txt" this is 9; a bare root leaves it npos.
        if (i + 1 == parts.size())
            full.file_part = full.path.size();
        full.path += parts[i];
    }
    // A root already ends in its separator, so none is added and the flag stays false.
    if (ends_in_separator && !parts.empty()) {
        full.path += '\\';
        full.file_part = std::string::npos;
        full.trailing_separator = true;
    }
    return full;
}

std::string inside(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':')
        joined += '\\';
    joined += name;
    return joined;
}

}
