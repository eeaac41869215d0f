// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FileOperations.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/Failure.h"
#include "platform/win32/functions/WholeFile.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/Windows.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace store {

using win32::inside;

void raise(win32::Failure const& failure)
{
    throw rtl::EInOutError(failure.code, failure.sentence);
}

win32::Failure failure_of_last_call()
{
    win32::Failure failure = win32::last_failure();
    // A call that failed without setting a code still failed.
    if (!failure.failed())
        failure.code = ERROR_GEN_FAILURE;
    return failure;
}

namespace {

Outcome done_if(BOOL succeeded)
{
    if (!succeeded)
        return failure_of_last_call();
    return Done {};
}

bool not_found(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// A file handle closed on every way out.
class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    Handle(Handle const&) = delete;
    Handle& operator=(Handle const&) = delete;
    HANDLE get() const { return m_handle; }
    // Closes now: a close can be where a delayed write fails.
    Outcome close()
    {
        HANDLE const handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return done_if(CloseHandle(handle));
    }

private:
    HANDLE m_handle;
};

}

Result<bool> is_directory(std::string const& name)
{
    DWORD const attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    win32::Failure failure = failure_of_last_call();
    if (not_found(failure.code))
        return false;
    return failure;
}

Result<bool> is_there(std::string const& name)
{
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    win32::Failure failure = failure_of_last_call();
    if (not_found(failure.code))
        return false;
    return failure;
}

Result<std::string> current_directory()
{
    // A buffer of MAX_PATH holds any current directory of the program's
    // time; a deeper one on the host is read again into a buffer that fits.
    std::string buffer(MAX_PATH, '\0');
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer.data());
    while (length >= buffer.size()) {
        buffer.assign(length, '\0');
        length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    if (length == 0)
        return failure_of_last_call();
    buffer.resize(length);
    return buffer;
}

Outcome copy_file(std::string const& from, std::string const& to)
{
    return done_if(CopyFileA(from.c_str(), to.c_str(), FALSE));
}

Outcome rename_file(std::string const& from, std::string const& to)
{
    return done_if(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
}

Outcome replace_file(std::string const& from, std::string const& to)
{
    return done_if(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

Outcome write_file(std::string const& name, std::string const& text)
{
    Handle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return failure_of_last_call();
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return failure_of_last_call();
    if (written != text.size())
        return win32::Failure { ERROR_HANDLE_DISK_FULL, {} };
    if (!FlushFileBuffers(file.get()))
        return failure_of_last_call();
    return file.close();
}

Outcome write_new_file(std::string const& folder, std::string const& name, std::string const& text)
{
    std::span<std::uint8_t const> const bytes(reinterpret_cast<std::uint8_t const*>(text.data()), text.size());
    return done_if(win32::write_whole_file(inside(folder, name), { bytes }, MOVEFILE_WRITE_THROUGH));
}

Result<std::optional<std::string>> read_file_if_there(std::string const& name)
{
    Handle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        win32::Failure failure = failure_of_last_call();
        if (not_found(failure.code))
            return std::optional<std::string>();
        return failure;
    }
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    do {
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            return failure_of_last_call();
        text.append(buffer, got);
    } while (got > 0);
    return std::optional<std::string>(std::move(text));
}

Outcome delete_file(std::string const& name)
{
    return done_if(DeleteFileA(name.c_str()));
}

Outcome delete_file_even_read_only(std::string const& name)
{
    // A failure to clear the mark shows in the delete that then fails.
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    return delete_file(name);
}

Outcome remove_directory(std::string const& name)
{
    return done_if(RemoveDirectoryA(name.c_str()));
}

Outcome set_current_directory(std::string const& name)
{
    return done_if(SetCurrentDirectoryA(name.c_str()));
}

Result<std::string> make_temporary_folder(std::string const& folder)
{
    for (int attempt = 0; attempt < TriesForAFreeName; ++attempt) {
        std::string const name = inside(folder, win32::temporary_name());
        if (CreateDirectoryA(name.c_str(), nullptr))
            return name;
        win32::Failure failure = failure_of_last_call();
        if (failure.code != ERROR_ALREADY_EXISTS && failure.code != ERROR_FILE_EXISTS)
            return failure;
    }
    return win32::Failure { ERROR_ALREADY_EXISTS,
        "No free name for a temporary folder was found in " + (folder.empty() ? std::string(".") : folder) + " after "
            + std::to_string(TriesForAFreeName) + " tries." };
}

Outcome remove_folder_and_files(std::string const& name)
{
    Result<std::vector<FolderEntry>> const entries = folder_entries(name);
    if (!entries.ok())
        return entries.failure();
    Outcome first_failure = Done {};
    auto keep_first = [&first_failure](Outcome const& outcome) {
        if (first_failure.ok() && !outcome.ok())
            first_failure = outcome;
    };
    for (FolderEntry const& entry : entries.checked()) {
        if (entry.is_folder)
            continue;
        // A copy of a read-only logo is read-only.
        keep_first(delete_file_even_read_only(inside(name, entry.name)));
    }
    keep_first(remove_directory(name));
    return first_failure;
}

Result<std::vector<FolderEntry>> folder_entries(std::string const& folder, std::string const& pattern)
{
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA data {};
    HANDLE const find = FindFirstFileA(inside(folder.empty() ? "." : folder, pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // Of a folder that is there, a search that matches nothing.
        win32::Failure failure = failure_of_last_call();
        if (failure.code == ERROR_FILE_NOT_FOUND || failure.code == ERROR_NO_MORE_FILES)
            return entries;
        return failure;
    }
    std::optional<win32::Failure> stopped;
    do {
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
            entries.push_back({ data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 });
        if (!FindNextFileA(find, &data)) {
            win32::Failure failure = failure_of_last_call();
            if (failure.code != ERROR_NO_MORE_FILES)
                stopped = std::move(failure);
            break;
        }
    } while (true);
    // Closing a search frees what it held; it cannot change what was listed.
    FindClose(find);
    if (stopped)
        return *stopped;
    return entries;
}

}
