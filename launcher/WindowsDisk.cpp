// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - what a disk holds, looked at through the program's
// own Windows file layer.
#include "launcher/WindowsDisk.h"

#include "logo/BuiltInScreen.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileStream.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/volumes/Volume.h"
#include "platform/win32/volumes/blocks/ImageLock.h"
#include "platform/win32/Windows.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher {

namespace {

// The file a logo stays readable at, that a start-up screen is kept in.
constexpr std::uint64_t LargestLogo = 4 * 1024 * 1024;

void map_as_c(std::string const& path)
{
    win32::use_drive_map({ { 'c', path } });
}

std::string words_for(DWORD error)
{
    return rtl::EInOutError::MessageFor(error);
}

// Why drive c: cannot be used, from what the volume knows, else the
// error's own words.
std::string drive_problem(DWORD error)
{
    if (auto const volume = win32::volume_of_drive('c'); volume && !volume->problem().empty())
        return volume->problem();
    return words_for(error);
}

// The name of a file on c: as the disk spells it, nothing when the disk
// has none; raises the error code when the lookup fails otherwise.
std::optional<std::string> spelled(char const* name, DWORD& error)
{
    WIN32_FIND_DATAA data {};
    HANDLE const found = FindFirstFileA(name, &data);
    if (found == INVALID_HANDLE_VALUE) {
        DWORD const code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            error = code;
        return std::nullopt;
    }
    FindClose(found);
    return std::string(data.cFileName);
}

// Whether a name on c: is there, with the attributes asked for
// (FILE_ATTRIBUTE_DIRECTORY for a folder, 0 for a file).
bool present(char const* name, DWORD directory, DWORD& error)
{
    DWORD const attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD const code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            error = code;
        return false;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == directory;
}

// Why a path that may be there could not be looked at, in words: a look
// that failed is not a disk that nobody uses, nor one that is missing.
std::string cannot_tell(int error)
{
    return std::string("whether another program has it open cannot be told: ") + std::strerror(error);
}

bool gone(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

std::optional<std::string> user_of_image(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return gone(errno) ? std::nullopt : std::optional(cannot_tell(errno));
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return gone(errno) ? std::nullopt : std::optional(cannot_tell(errno));
    auto const user = win32::image_user(fd);
    ::close(fd);
    if (!user)
        return std::nullopt;
    if (user->cannot_tell && !user->look_failed.empty())
        return "whether another program has it open cannot be told: " + user->look_failed;
    if (user->cannot_tell)
        return std::string("another user's program may have it open: this user cannot tell");
    std::string who = user->program.empty() ? "a program" : user->program;
    if (user->pid != 0)
        who += " (process " + std::to_string(user->pid) + ")";
    return who + " " + user->how;
}

std::optional<std::vector<std::uint8_t>> read_whole(std::string const& name)
{
    rtl::TFileStream stream(name, rtl::FileMode::OpenRead);
    std::uint64_t const size = stream.Size();
    if (size > LargestLogo)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

}

DiskLook look_at_disk(std::string const& path)
{
    DiskLook look;
    look.in_use = user_of_image(path);
    map_as_c(path);
    char label[MAX_PATH] = {};
    if (!GetVolumeInformationA("c:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) {
        look.problem = drive_problem(GetLastError());
        return look;
    }
    look.label = win32::utf8_from_code_page(label);
    DWORD error = 0;
    auto system_file = spelled("c:\\io.sys", error);
    if (!system_file && error == 0)
        system_file = spelled("c:\\winboot.sys", error);
    bool const windows = error == 0 && present("c:\\windows", FILE_ATTRIBUTE_DIRECTORY, error);
    look.logo_sys = error == 0 && present("c:\\logo.sys", 0, error);
    look.logow_sys = error == 0 && present("c:\\windows\\logow.sys", 0, error);
    look.logos_sys = error == 0 && present("c:\\windows\\logos.sys", 0, error);
    if (error != 0) {
        look.problem = drive_problem(error);
        return look;
    }
    look.kind = system_file && windows ? DiskLook::Kind::Windows9x : DiskLook::Kind::OtherSystem;
    if (system_file)
        look.system_file = win32::utf8_from_code_page(*system_file);
    return look;
}

std::optional<std::string> why_not_a_drive(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return gone(errno) ? words_for(ERROR_FILE_NOT_FOUND) : std::string(std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return std::nullopt;
    if (!S_ISREG(info.st_mode))
        return std::string("it is neither a folder nor a disk image file");
    map_as_c(path);
    if (!GetVolumeInformationA("c:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0))
        return drive_problem(GetLastError());
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> start_up_screen(DiskLook const& look)
{
    if (look.logo_sys) {
        if (auto bytes = read_whole("c:\\logo.sys"))
            return bytes;
    }
    if (!look.system_file.empty())
        return logo::read_built_in_screen("c:\\" + win32::code_page_from_utf8(look.system_file));
    return std::nullopt;
}

}
