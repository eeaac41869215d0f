// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - writes a logo as the bitmap file the boot screen reads.
#pragma once

#include "logo/LogoEncoder.h"

#include <string>
#include <system_error>
#include <vector>

namespace companion {

// Why a logo could not be written. code() is the system's error; what() is
// a whole sentence for the user that names the file.
class WriteError : public std::system_error {
public:
    WriteError(int error, std::string message)
        : std::system_error(error, std::generic_category())
        , m_message(std::move(message))
    {
    }
    char const* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// Writes the bytes to a file beside `path` (of the program's temporary
// pattern), flushes it to the disk and renames it over `path`, as the file
// layer puts a host file in place, so that a failed write leaves what was
// there.
// `path` must name a regular file or a new name in a folder that exists;
// a symbolic link (to a regular file or to a new name) is followed, and the
// file it points to is the one replaced, the link staying as it was. A
// folder, a FIFO, a device or a socket is refused: replacing it would write
// nothing where the user meant. A file replaced keeps its permissions, and
// its owner and group where the system lets the user give them; a new file
// gets the permissions the user's umask allows. A file that no one may
// write to is not replaced. Throws WriteError when any step fails.
void write_file_atomically(std::string const& path, std::vector<std::uint8_t> const& bytes);

// The file that writing `path` would replace or make, after the checks
// write_file_atomically makes of it, so that a command can refuse a target
// before it does the work; throws WriteError.
std::string file_to_write(std::string const& path);

}
