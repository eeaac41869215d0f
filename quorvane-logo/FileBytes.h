// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - reads a whole file that the user names.
#pragma once

#include "platform/vcl/graphics/BitmapDecoder.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace companion {

// The largest file read: the longest bitmap the main window's picture
// object opens, so that a bitmap it shows is never refused here; a photo or
// a logo is far smaller.
inline constexpr std::uintmax_t max_file_size = vcl::max_bitmap_file_size;

// Why a file could not be read, naming it, in words for the user.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refuses what is not a regular file (a folder, a pipe that would never
// end) and a file over max_file_size, before reading it.
std::vector<std::uint8_t> read_file_bytes(std::string const& path);

// The first `most` bytes of the file (all of it when it is shorter), with
// the same refusals; `size` is set to the whole file's length.
std::vector<std::uint8_t> read_file_start(std::string const& path, std::size_t most, std::uint64_t& size);

}
