// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the process's current directory, as the file controls move it.
#include "platform/vcl/filectrl/CurrentDirectory.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"

namespace vcl {

std::string current_directory()
{
    std::string name(MAX_PATH, '\0');
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(name.size()), name.data());
    if (length >= name.size()) {
        // The directory is longer than MAX_PATH: the call gave the size it needs.
        name.resize(length);
        length = GetCurrentDirectoryA(static_cast<DWORD>(name.size()), name.data());
    }
    if (length == 0 || length >= name.size())
        throw rtl::EInOutError(GetLastError(), win32::last_failure().sentence);
    name.resize(length);
    return name;
}

std::string enter_directory(std::string const& path)
{
    if (!SetCurrentDirectoryA(path.c_str()))
        throw rtl::EInOutError(GetLastError(), win32::last_failure().sentence);
    return current_directory();
}

std::string path_in(std::string const& directory, std::string const& name)
{
    if (!directory.empty() && directory.back() == '\\')
        return directory + name;
    return directory + "\\" + name;
}

}
