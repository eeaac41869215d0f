// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads a whole file that the user names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace logo {

// The largest file read: a photo or a logo is far smaller, and anything
// larger is not worth holding in memory.
inline constexpr std::uintmax_t max_file_size = std::uintmax_t { 256 } * 1024 * 1024;

// Why a file could not be read, naming it, in words for the user.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refuses what is not a regular file (a folder, a pipe that would never
// end) and a file over max_file_size, before reading it.
std::vector<std::uint8_t> read_file_bytes(std::string const& path);

}
