// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one loop that reads a descriptor to its end and the one
// that writes all of a buffer, through the system-call seam.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace win32 {

// Writes every byte of `bytes`, again after an interrupted or short write.
// Gives 0, or the errno of the write that failed (ENOSPC for a write that
// wrote nothing); `written`, when given, is told how many bytes went.
int write_all(int fd, std::string_view bytes, std::size_t* written = nullptr);

// Reads from the descriptor's offset to its end, handing each piece to
// `take`, which gives 0 to go on, read_enough to stop there, or an errno to
// fail with. Gives 0, or the errno of the read or take that failed: a
// failed read is never taken for the end of the file.
inline constexpr int read_enough = -1;
int read_to_end(int fd, std::function<int(char const* piece, std::size_t size)> const& take);

// The same, appending every piece to `bytes`.
int read_to_end(int fd, std::string& bytes);

// Reads from the start of the descriptor to its end into `bytes`.
int read_from_start(int fd, std::string& bytes);

// The whole of a small file such as one of /proc, opened only for this;
// 0 or the errno of the call that failed.
int read_small_file(char const* path, std::string& bytes);

}
