// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - how the FAT volume (FatVolume.h) puts a file's bytes under a
// name, never leaving it half written: a new name in place, a file that
// exists through a temporary name beside it renamed over the old one, and
// the renames that have to write a file afresh to give it the case asked.
#include "platform/win32/volumes/fat/FatVolume.h"

#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/volumes/fat/FatEntry.h"
#include "platform/win32/volumes/fat/FatPaths.h"

#include <cerrno>
#include <string_view>
#include <utility>

namespace win32 {

namespace {

// The case a short name is stored in, as FAT keeps it: for the base and for
// the extension, lower case only where that part has a lower-case letter
// and no upper-case one, else upper case. mren gives the new name the case
// the old one was stored in, so a rename is the replaced file's own case
// only when the two agree.
std::pair<bool, bool> stored_in_lower_case(std::string const& name)
{
    auto const lower = [](std::string_view part) {
        bool has_lower = false;
        bool has_upper = false;
        for (char const c : part) {
            has_lower = has_lower || (c >= 'a' && c <= 'z');
            has_upper = has_upper || (c >= 'A' && c <= 'Z');
        }
        return has_lower && !has_upper;
    };
    std::size_t const dot = name.rfind('.');
    std::string_view const whole(name);
    return { lower(whole.substr(0, dot)), dot == std::string::npos ? false : lower(whole.substr(dot + 1)) };
}

// The attributes a file standing in for one with `replaced` is given: the
// hidden and system ones it had (Windows 98 leaves its boot files so), and
// the read-only one when asked.
DWORD kept_attributes(DWORD replaced, bool read_only)
{
    return (replaced & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | (read_only ? FILE_ATTRIBUTE_READONLY : 0);
}

}

int FatVolume::temporary_name(std::string const& folder, std::string const& like, std::string& name)
{
    // Only a name found missing is free: a lookup that fails says nothing,
    // and a folder whose every name is taken gives up after a few tries.
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = win32::temporary_name(like);
        int const error_number = find(folder, name).error_number;
        if (error_number == ENOENT)
            return 0;
        if (error_number != 0)
            return error_number;
    }
    return EEXIST;
}

int FatVolume::put_file(std::string const& path, std::string const& source, int content_fd, std::uint64_t size,
    bool read_only, std::string const* bytes, bool in_place)
{
    if (int const error_number = writable())
        return error_number;
    std::string const folder = parent_of(path);
    DWORD replaced_attributes = 0;
    if (!in_place) {
        VolumeEntry const existing = find(folder, fat_last_name_of(path));
        if (existing.error_number != 0 && existing.error_number != ENOENT)
            return fail_with(existing.error_number);
        in_place = existing.error_number == ENOENT;
        replaced_attributes = existing.attributes;
    }
    if (in_place) {
        // A new file has no old one to keep whole: it is written in place.
        int error_number = change(m_image.programs().copy_in(source, path, content_fd));
        if (error_number == 0 && read_only)
            error_number = change(m_image.programs().add_attributes(FILE_ATTRIBUTE_READONLY, path));
        if (error_number != 0) {
            change(m_image.programs().remove_file(path), { folder });
            return fail_with(error_number);
        }
        note_file(path, size, read_only, bytes, short_name_case(fat_last_name_of(path)));
        return 0;
    }
    std::string temporary;
    if (int const error_number = temporary_name(folder, fat_last_name_of(path), temporary))
        return fail_with(error_number);
    temporary = join(folder, temporary);
    // The temporary name never shows in a listing kept; the folder's is told
    // of the file once it is in place.
    if (int const error_number = change(m_image.programs().copy_in(source, temporary, content_fd))) {
        changed({ folder });
        return error_number;
    }
    int result = 0;
    // The file that replaces the old one keeps its hidden and system
    // attributes; its name on disk is the old one's, in that case.
    if (DWORD const attributes = kept_attributes(replaced_attributes, read_only); attributes != 0)
        result = change(m_image.programs().add_attributes(attributes, temporary));
    if (result == 0)
        result = change(m_image.programs().rename_within(temporary, path));
    if (result != 0) {
        change(m_image.programs().remove_file(temporary), { folder });
        return fail_with(result);
    }
    note_file(path, size, read_only, bytes, short_name_case(fat_last_name_of(path)));
    return 0;
}

void FatVolume::note_file(std::string const& path, std::uint64_t size, bool read_only, std::string const* bytes,
    std::optional<ShortNameCase> short_case)
{
    if (bytes != nullptr)
        m_contents.keep(path, *bytes);
    else
        m_contents.forget(path);
    DWORD const flags = FILE_ATTRIBUTE_ARCHIVE | (read_only ? FILE_ATTRIBUTE_READONLY : 0);
    m_folders.wrote_file(path, { fat_entry(fat_last_name_of(path), false, size, flags, m_image.seen()), short_case });
}

int FatVolume::copy_within(std::string const& source, mode_t source_mode, std::string const& target)
{
    return flushed(copy_unflushed(source, source_mode, target));
}

int FatVolume::copy_unflushed(std::string const& source, mode_t source_mode, std::string const& target)
{
    VolumeEntry const found = find(parent_of(source), fat_last_name_of(source));
    if (found.error_number != 0)
        return fail_with(found.error_number);
    std::string const* bytes = m_contents.find(source);
    // A copy of the kept bytes, which keeping them for the target may move.
    std::optional<std::string> const copy = bytes == nullptr ? std::nullopt : std::optional<std::string>(*bytes);
    return put_file(target, source, -1, static_cast<std::uint64_t>(found.info.st_size), (source_mode & 0222) == 0,
        copy ? &*copy : nullptr);
}

// A new spelling of the same name: mren takes it for the name itself, and
// a rename keeps the case a short name was made with, so the file is
// written afresh under a temporary name in the new spelling's case and
// renamed over the old one in one program: the old name stays until the
// new one is there.
int FatVolume::respell(std::string const& from, std::string const& to, VolumeEntry const& source)
{
    std::string bytes;
    if (int const error_number = read_all(from, bytes))
        return error_number;
    bool const read_only = (source.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    std::string const folder = parent_of(from);
    std::string staged;
    if (int const error_number = temporary_name(folder, fat_last_name_of(to), staged))
        return fail_with(error_number);
    staged = join(folder, staged);
    FileDescriptor const content(memory_file());
    if (!content.valid())
        return errno;
    if (int const error_number = write_all(content.get(), bytes))
        return fail_with(error_number);
    if (int const error_number = change(m_image.programs().copy_in({}, staged, content.get()))) {
        change(m_image.programs().remove_file(staged), { folder });
        return flushed(error_number);
    }
    int result = read_only ? change(m_image.programs().add_attributes(FILE_ATTRIBUTE_READONLY, staged)) : 0;
    // On the disk before it takes the name, so that a crash leaves the old
    // file or the new one.
    result = flushed(result);
    if (result == 0)
        result = change(m_image.programs().rename_within(staged, to));
    if (result != 0) {
        change(m_image.programs().remove_file(staged), { folder });
        return flushed(result);
    }
    DWORD const attributes = source.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    std::string const name = fat_last_name_of(to);
    m_folders.respelled(from, { fat_entry(name, false, bytes.size(), attributes, m_image.seen()), short_name_case(name) });
    m_contents.keep(to, bytes);
    return flushed(0);
}

// A file renamed over another in its folder, as a program writes a file
// anew: the file keeps the replaced one's name as it is on disk, its case
// and its hidden and system attributes. Where mren would give the name
// another case, the file is copied under the replaced one's name (through
// a temporary name, so that the old file stays whole until then) and the
// source removed.
int FatVolume::rename_over(std::string const& from, std::string const& to, DWORD replaced_attributes)
{
    VolumeEntry const source = find(parent_of(from), fat_last_name_of(from));
    if (source.error_number != 0)
        return fail_with(source.error_number);
    if (stored_in_lower_case(source.name) != stored_in_lower_case(fat_last_name_of(to))) {
        std::string const* kept = m_contents.find(from);
        std::optional<std::string> const bytes = kept == nullptr ? std::nullopt : std::optional<std::string>(*kept);
        bool const read_only = (source.attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (int const error_number = put_file(to, from, -1, static_cast<std::uint64_t>(source.info.st_size), read_only,
                bytes ? &*bytes : nullptr))
            return flushed(error_number);
        int const removed = change(m_image.programs().remove_file(from));
        if (removed != 0)
            changed({ parent_of(from) });
        else
            m_folders.removed(from);
        return flushed(removed);
    }
    if (DWORD const attributes = kept_attributes(replaced_attributes, false); attributes != 0) {
        if (int const error_number = change(m_image.programs().add_attributes(attributes, from), { parent_of(from) }))
            return flushed(error_number);
    }
    int const result = change(m_image.programs().rename_within(from, to));
    if (result != 0) {
        changed({ parent_of(from) });
        return flushed(result);
    }
    renamed_within(from, to);
    return 0;
}

int FatVolume::write_into_place(std::string const& path, std::string const& bytes, bool read_only)
{
    FileDescriptor const content(memory_file());
    if (!content.valid())
        return errno;
    if (int const error_number = write_all(content.get(), bytes))
        return fail_with(error_number);
    return flushed(put_file(path, {}, content.get(), bytes.size(), read_only, &bytes));
}

}
