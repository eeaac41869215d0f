// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/functions/WholeFile.h"

#include "platform/win32/functions/FileView.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace win32 {

namespace {

constexpr int tries_for_a_free_name = 64;

// WriteFile takes a DWORD count; longer parts go in pieces.
constexpr std::size_t largest_piece = std::numeric_limits<DWORD>::max();

// Everything up to and including the last separator or the drive's colon,
// so that the temporary name resolves in the target's folder, whichever way
// the target was written.
std::string folder_part(std::string const& file_name)
{
    std::size_t const end = file_name.find_last_of("\\/:");
    return end == std::string::npos ? std::string() : file_name.substr(0, end + 1);
}

// Whether the drive of a full name keeps its short names in the case they
// were made with, as FAT does; on another file system a rename keeps the
// case of the name it is given, and the target's own spelling needs no
// look through its folder.
bool keeps_case_of_short_names(std::string const& file_name)
{
    if (file_name.size() < 2 || file_name[1] != ':')
        return true;
    char const root[] = { file_name[0], ':', '\\', '\0' };
    char file_system[16] = {};
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, file_system, sizeof file_system))
        return true;
    return std::string_view(file_system).starts_with("FAT");
}

// The target's name as its folder holds it, or nothing when there is none
// or when its case makes no difference to the rename.
std::string name_on_disk(std::string const& file_name)
{
    if (!keeps_case_of_short_names(file_name))
        return {};
    WIN32_FIND_DATAA found {};
    HANDLE const search = FindFirstFileA(file_name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    FindClose(search);
    return found.cFileName;
}

// The case a new file is named in on a drive that keeps the case of short
// names (FAT): capitals, as Windows 98 makes a new short name, with no
// lower-case marks and no long name. The rename gives the file the
// temporary name's case, so the temporary name is made in capitals.
std::string case_of_new_file(std::string const& file_name)
{
    return keeps_case_of_short_names(file_name) ? "NEW.NEW" : "";
}

// A new, empty temporary file beside the target, named in `temporary`, or
// INVALID_HANDLE_VALUE when the folder refuses one for any reason but a
// taken name. Its name is in the case of `like` ("~QV1A2B3.TMP" for
// "LOGO.SYS"): a rename onto the target on FAT keeps the case the temporary
// name was made with. Only the name as spelled counts as taken, so the
// folder is not read for other spellings of a name made up to be new.
HANDLE create_temporary(std::string const& folder, std::string const& like, std::string& temporary)
{
    for (int attempt = 0; attempt < tries_for_a_free_name; ++attempt) {
        temporary = folder + temporary_name(like);
        HANDLE const file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_POSIX_SEMANTICS, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        DWORD const error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool write_part(HANDLE file, std::span<std::uint8_t const> part)
{
    std::size_t done = 0;
    while (done < part.size()) {
        DWORD const piece = static_cast<DWORD>(std::min(part.size() - done, largest_piece));
        DWORD put = 0;
        if (!WriteFile(file, part.data() + done, piece, &put, nullptr))
            return false;
        if (put == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += put;
    }
    return true;
}

BOOL stop(WholeFileFailure step, WholeFileFailure* failed)
{
    if (failed)
        *failed = step;
    return FALSE;
}

// Removes the temporary file after a failure, keeping that failure's last
// error.
BOOL give_up(std::string const& temporary, WholeFileFailure step, WholeFileFailure* failed)
{
    Failure const failure = last_failure();
    // Ignored: a temporary file left behind is a leftover the next start
    // removes, and the failure reported is the one that stopped the write.
    DeleteFileA(temporary.c_str());
    fail(failure);
    return stop(step, failed);
}

}

namespace {

// The steps of a whole-file write, with `write_parts` writing the bytes
// into the temporary file and `parts_hold` telling afterwards whether they
// were what they were meant to be.
BOOL write_whole(std::string const& file_name, std::function<bool(HANDLE)> const& write_parts,
    std::function<bool()> const& parts_hold, DWORD move_flags, WholeFileFailure* failed)
{
    win32::begin_call();
    if (failed)
        *failed = WholeFileFailure::None;
    bool const replacing = (move_flags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (replacing) {
        // The rename would replace a read-only target, which creating the
        // target in place never does; keep that refusal.
        DWORD const attributes = GetFileAttributesA(file_name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return stop(WholeFileFailure::Create, failed);
        }
    }

    std::string temporary;
    std::string like = replacing ? name_on_disk(file_name) : "";
    if (like.empty())
        like = case_of_new_file(file_name);
    HANDLE const file = create_temporary(folder_part(file_name), like, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return stop(WholeFileFailure::Create, failed);
    // On the disk before it takes the target's name, so that a crash
    // cannot leave an empty file under that name.
    bool const written = write_parts(file) && FlushFileBuffers(file);
    if (!written) {
        Failure const failure = last_failure();
        // Ignored: the write failed already, and that is what is reported.
        CloseHandle(file);
        fail(failure);
        return give_up(temporary, parts_hold() ? WholeFileFailure::Write : WholeFileFailure::Read, failed);
    }
    // The close can be where a delayed write fails.
    if (!CloseHandle(file))
        return give_up(temporary, WholeFileFailure::Write, failed);
    if (!parts_hold()) {
        SetLastError(ERROR_READ_FAULT);
        return give_up(temporary, WholeFileFailure::Read, failed);
    }
    if (!MoveFileExA(temporary.c_str(), file_name.c_str(), move_flags))
        return give_up(temporary, WholeFileFailure::Create, failed);
    return TRUE;
}

}

BOOL write_whole_file(std::string const& file_name, std::initializer_list<std::span<std::uint8_t const>> parts,
    DWORD move_flags, WholeFileFailure* failed)
{
    return write_whole(
        file_name,
        [parts](HANDLE file) { return std::all_of(parts.begin(), parts.end(), [file](auto part) { return write_part(file, part); }); },
        [] { return true; }, move_flags, failed);
}

BOOL write_whole_file(std::string const& file_name, std::span<std::uint8_t const> head, FileView const& body,
    std::size_t body_offset, DWORD move_flags, WholeFileFailure* failed)
{
    return write_whole(
        file_name, [&](HANDLE file) { return write_part(file, head) && body.write_to(file, body_offset); },
        [&body] { return !body.cut_short(); }, move_flags, failed);
}

}
