// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/NamedFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileStream.h"
#include "platform/vcl/graphics/SafeFileWrite.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Windows.h"
#include "quorvane-logo/LogoWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace companion {

namespace {

// Sizes that are whole multiples of 1 MiB are given in MiB, others in exact bytes, so the limit
// named is never a rounded one: 2097152 gives "2 MiB", 1500 gives "1500 bytes".
std::string size_in_words(std::uintmax_t size)
{
    return size % (1024 * 1024) == 0 ? std::to_string(size / (1024 * 1024)) + " MiB" : std::to_string(size) + " bytes";
}

[[noreturn]] void too_long(std::string const& name, std::uintmax_t max_size)
{
    throw FileError("cannot read " + name + ": it is larger than " + size_in_words(max_size));
}

// A drive that is not on the map is named as such: the file layer's own
// error for it would only say the path is not found.
void require_mapped_drive(std::string const& name, char const* doing)
{
    // Indexing name[0] and cutting out the first two characters is valid only after
    // is_windows_path has said yes, as the callers see to; an empty name must not get here.
    if (!win32::drive_root(name[0]))
        throw FileError(std::string("cannot ") + doing + " " + name + ": drive " + name.substr(0, 2)
            + " is not on the drive map " + win32::default_drive_map_folder());
}

// A failure of the file layer in words, on one line (a check's report
// gives one line a reason): its message, then the sentence the layer made
// for that very failure (UTF-8), when it made one.
std::string in_words(std::string const& message, rtl::Exception const& error)
{
    if (error.Detail().empty())
        return message;
    // The detail is in the program's code page, so it is converted before it joins a UTF-8
    // message.
    return message + ". " + win32::utf8_from_code_page(error.Detail());
}

std::vector<std::uint8_t> read_on_drive_map(std::string const& name, std::uintmax_t max_size)
{
    require_mapped_drive(name, "read");
    try {
        rtl::TFileStream stream(name, rtl::FileMode::OpenRead);
        std::uint64_t const size = stream.Size();
        // Checked before the buffer is made, so an oversized file costs no memory and the size is
        // within the limit when it is narrowed to size_t.
        if (size > max_size)
            too_long(name, max_size);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        stream.ReadBuffer(bytes.data(), bytes.size());
        return bytes;
    } catch (rtl::EFOpenError const& error) {
        // This handler must stay ahead of the one for rtl::Exception, its base, which would
        // otherwise take open failures too. Its reason comes from GetLastError, so a call that
        // changes the last error must not be put before it.
        throw FileError(in_words("cannot read " + name + ": " + rtl::EInOutError::MessageFor(GetLastError()), error));
    } catch (rtl::Exception const& error) {
        throw FileError(in_words("cannot read " + name + ": " + error.Message(), error));
    }
}

// The limit here is max_file_size and applies to the whole file, even when only a few bytes are
// asked for. `size` is set before that test, so it holds the real length even when too_long
// throws.
std::vector<std::uint8_t> read_start_on_drive_map(std::string const& name, std::size_t most, std::uint64_t& size)
{
    require_mapped_drive(name, "read");
    try {
        rtl::TFileStream stream(name, rtl::FileMode::OpenRead);
        size = stream.Size();
        if (size > max_file_size)
            too_long(name, max_file_size);
        // Asking for no more than the file holds keeps ReadBuffer within it: with `most` 512, a
        // file of 100000 bytes gives 512 and one of 300 gives 300.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, most)));
        stream.ReadBuffer(bytes.data(), bytes.size());
        return bytes;
    } catch (rtl::EFOpenError const& error) {
        throw FileError(in_words("cannot read " + name + ": " + rtl::EInOutError::MessageFor(GetLastError()), error));
    } catch (rtl::Exception const& error) {
        throw FileError(in_words("cannot read " + name + ": " + error.Message(), error));
    }
}

}

bool is_windows_path(std::string const& name)
{
    // The length test comes first, so both indexes are valid. The cast matters because isalpha is
    // undefined for a negative char, which a byte of a UTF-8 host name can be.
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

std::vector<std::uint8_t> read_named_file(std::string const& name, std::uintmax_t max_size)
{
    if (is_windows_path(name))
        return read_on_drive_map(name, max_size);
    // A failed size query is not reported here: the name goes on to read_file_bytes, which meets
    // the file itself. That call is not given max_size, so a smaller limit from the caller is
    // applied by this test alone.
    std::error_code error;
    std::uintmax_t const size = std::filesystem::file_size(name, error);
    if (!error && size > max_size)
        too_long(name, max_size);
    return read_file_bytes(name);
}

std::vector<std::uint8_t> read_named_file_start(std::string const& name, std::size_t most, std::uint64_t& size)
{
    if (is_windows_path(name))
        return read_start_on_drive_map(name, most, size);
    return read_file_start(name, most, size);
}

// The path file_to_write returns is dropped, as the call is made for what it throws. On the drive
// map only the drive is looked at; other failures show up in write_named_file.
void check_named_target(std::string const& name)
{
    if (is_windows_path(name))
        require_mapped_drive(name, "write");
    else
        file_to_write(name);
}

// Host failures arrive as WriteError, an unmapped drive as FileError and a failure of the file
// layer as std::runtime_error, so a caller must not rely on catching WriteError alone.
void write_named_file(std::string const& name, std::vector<std::uint8_t> const& bytes)
{
    if (!is_windows_path(name)) {
        write_file_atomically(name, bytes);
        return;
    }
    require_mapped_drive(name, "write");
    try {
        vcl::write_file_safely(name, {}, bytes);
    } catch (rtl::Exception const& error) {
        throw std::runtime_error(in_words(error.Message(), error));
    }
}

}
