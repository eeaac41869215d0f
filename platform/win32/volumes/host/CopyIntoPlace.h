// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - copying a file so that its target is never left half written.
#pragma once

#include <string>
#include <sys/types.h>

namespace win32 {

// Copies the host file `source` to `target`: the bytes go to a temporary
// file in the target's folder (TemporaryNames.h), which is flushed to the
// disk and then renamed over the target. The copy gets the source's
// permission bits, so a read-only source gives a read-only copy. On any
// failure the temporary file is removed and the target stays as it was.
// Gives 0 or the errno of the call that failed. Without `flush` the
// temporary file is renamed without waiting for the disk: for copies that
// are scratch data, which a crash may lose.
int copy_into_place(std::string const& source, mode_t source_mode, std::string const& target, bool flush = true);

// The same for bytes held in memory: `bytes` become the host file `target`
// through a temporary file in its folder, with the permission bits `mode`.
int write_into_place(std::string const& bytes, mode_t mode, std::string const& target);

// The file a replacement of `path` is written to: `path` itself, or, when
// it is a symbolic link to a regular file, the file the link leads to, so
// that replacing a file through a link keeps the link.
std::string file_behind_link(std::string const& path);

// The whole of a host file into `bytes`; 0 or the errno of the call that
// failed.
int read_whole_file(std::string const& path, std::string& bytes);

}
