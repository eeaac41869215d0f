// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/SafeFileWrite.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileStream.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/Windows.h"

#include <memory>
#include <string>
#include <string_view>

namespace vcl {

namespace {

constexpr int tries_for_a_free_name = 64;

// Everything up to and including the last separator or the drive's colon,
// so that the temporary name resolves in the target's folder, whichever way
// the target was written ("c:\windows\logow.sys", "c:logo.sys", "logo.sys").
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

// A new, empty temporary file beside the target, or nothing when the
// folder refuses one for any reason but a taken name. Its name is in the
// case of the target's name on disk ("~QV1A2B3.TMP" for "LOGO.SYS"): the
// rename onto the target on FAT keeps the case the temporary name was made
// with.
std::unique_ptr<rtl::TFileStream> create_temporary(std::string const& folder, std::string const& like, std::string& temporary)
{
    for (int attempt = 0; attempt < tries_for_a_free_name; ++attempt) {
        temporary = folder + win32::temporary_name(like);
        try {
            return std::make_unique<rtl::TFileStream>(temporary, rtl::FileMode::CreateNewAsSpelled);
        } catch (rtl::EFCreateError const&) {
            DWORD const error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return nullptr;
        }
    }
    return nullptr;
}

}

void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head,
    std::span<std::uint8_t const> body)
{
    // The rename below would replace a read-only target, which creating the
    // target in place never does; keep that refusal.
    DWORD const attributes = GetFileAttributesA(file_name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        throw rtl::EFCreateError(file_name);

    std::string temporary;
    auto stream = create_temporary(folder_part(file_name), name_on_disk(file_name), temporary);
    if (!stream)
        throw rtl::EFCreateError(file_name);
    try {
        stream->WriteBuffer(head.data(), head.size());
        stream->WriteBuffer(body.data(), body.size());
        // On the disk before it takes the target's name, so that a crash
        // cannot leave an empty logo under that name.
        stream->FlushBuffers();
    } catch (...) {
        stream.reset();
        DeleteFileA(temporary.c_str());
        throw;
    }
    stream.reset();
    if (!MoveFileExA(temporary.c_str(), file_name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary.c_str());
        throw rtl::EFCreateError(file_name);
    }
}

}
