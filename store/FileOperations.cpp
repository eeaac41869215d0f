#include "store/FileOperations.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/Windows.h"

namespace store {

bool directory_exists(std::string const& name)
{
    DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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

void make_directory_checked(std::string const& name)
{
    if (!CreateDirectoryA(name.c_str(), nullptr))
        throw rtl::EInOutError(GetLastError());
}

void copy_file(std::string const& from, std::string const& to)
{
    CopyFileA(from.c_str(), to.c_str(), FALSE);
}

void delete_file(std::string const& name)
{
    DeleteFileA(name.c_str());
}

void rename_file(std::string const& from, std::string const& to)
{
    MoveFileA(from.c_str(), to.c_str());
}

void create_directory(std::string const& name)
{
    CreateDirectoryA(name.c_str(), nullptr);
}

void remove_directory(std::string const& name)
{
    RemoveDirectoryA(name.c_str());
}

void set_current_directory(std::string const& name)
{
    SetCurrentDirectoryA(name.c_str());
}

}
