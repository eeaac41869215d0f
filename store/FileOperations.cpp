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

namespace {

constexpr int tries_for_a_free_name = 64;

[[noreturn]] void raise_last_error()
{
    throw rtl::EInOutError(GetLastError(), win32::last_failure().sentence);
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
    // Closes now, raising when the close fails: it can be where a delayed
    // write fails.
    void close_checked()
    {
        HANDLE const handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle))
            raise_last_error();
    }

private:
    HANDLE m_handle;
};

}

bool directory_exists(std::string const& name)
{
    DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool file_missing(std::string const& name)
{
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    DWORD const error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::string current_directory()
{
    // A buffer of MAX_PATH holds any current directory of the program's
    // time; a deeper one on the host is read again into a buffer that fits.
    std::string buffer(MAX_PATH, '\0');
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer.data());
    while (length >= buffer.size()) {
        buffer.assign(length, '\0');
        length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    buffer.resize(length);
    return buffer;
}

void copy_file_checked(std::string const& from, std::string const& to)
{
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        raise_last_error();
}

void rename_checked(std::string const& from, std::string const& to)
{
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        raise_last_error();
}

void write_file_checked(std::string const& name, std::string const& text)
{
    Handle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        raise_last_error();
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        raise_last_error();
    if (!FlushFileBuffers(file.get()))
        raise_last_error();
    file.close_checked();
}

void write_new_file_checked(std::string const& folder, std::string const& name, std::string const& text)
{
    std::span<std::uint8_t const> const bytes(reinterpret_cast<std::uint8_t const*>(text.data()), text.size());
    if (!win32::write_whole_file(inside(folder, name), { bytes }, MOVEFILE_WRITE_THROUGH))
        raise_last_error();
}

std::optional<std::string> read_file_if_there(std::string const& name)
{
    Handle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        raise_last_error();
    }
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    do {
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            raise_last_error();
        text.append(buffer, got);
    } while (got > 0);
    return text;
}

DWORD copy_file_result(std::string const& from, std::string const& to)
{
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? ERROR_SUCCESS : GetLastError();
}

DWORD delete_file_result(std::string const& name)
{
    return DeleteFileA(name.c_str()) ? ERROR_SUCCESS : GetLastError();
}

void delete_file_even_read_only(std::string const& name)
{
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(name.c_str());
}

void replace_file(std::string const& from, std::string const& to)
{
    MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void remove_directory(std::string const& name)
{
    RemoveDirectoryA(name.c_str());
}

bool set_current_directory(std::string const& name)
{
    return SetCurrentDirectoryA(name.c_str()) != FALSE;
}

std::string make_temporary_folder(std::string const& folder)
{
    for (int attempt = 0; attempt < tries_for_a_free_name; ++attempt) {
        std::string const name = inside(folder, win32::temporary_name());
        if (CreateDirectoryA(name.c_str(), nullptr))
            return name;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            raise_last_error();
    }
    throw rtl::EInOutError(ERROR_ALREADY_EXISTS);
}

void remove_folder_and_files(std::string const& name)
{
    for (FolderEntry const& entry : folder_entries(name)) {
        if (entry.is_folder)
            continue;
        // A copy of a read-only logo is read-only.
        delete_file_even_read_only(inside(name, entry.name));
    }
    RemoveDirectoryA(name.c_str());
}

std::vector<FolderEntry> folder_entries(std::string const& folder, std::string const& pattern)
{
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA data {};
    HANDLE const find = FindFirstFileA(inside(folder.empty() ? "." : folder, pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
            entries.push_back({ data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 });
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return entries;
}

}
