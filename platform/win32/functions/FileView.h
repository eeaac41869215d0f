// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a file open for reading, seen in place through the system's
// own pages of it instead of read into memory of the program's own.
//
// A file of hundreds of megabytes read into fresh memory costs a zeroed
// page for every 4 KiB and a copy of every byte; a view costs neither, as
// the pages are those the system already holds of the file. Only a drive
// that gives such pages offers views (a host folder); on a disk image a
// file is read as before.
//
// What a view holds: its first `frozen` bytes (a file's headers) are the
// process's own copy, taken when it is made, which no later change of the
// file reaches; the rest shows what the file holds as it is read. Should
// the file be cut short while viewed, the pages it no longer reaches read
// as zeros instead of ending the program, and cut_short() says so, for a
// caller that must not hand on what it holds as the file's contents.
#pragma once

#include "platform/win32/Failure.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>

namespace win32 {

class FileView {
public:
    // The whole of the file open as `file` (a handle of CreateFileA with
    // read access), seen in place; or the failure: ERROR_NOT_SUPPORTED on a
    // drive that gives no pages of its files, or a file too large for the
    // process's address space or too many views at once; ERROR_HANDLE_EOF
    // for an empty file, which has no pages.
    static std::variant<std::shared_ptr<FileView const>, Failure> of(HANDLE file, std::size_t frozen);

    ~FileView();
    FileView(FileView const&) = delete;
    FileView& operator=(FileView const&) = delete;

    // Writes the view's bytes from `offset` to its end into the file open
    // as `file` (a handle with write access) where it stands: those of the
    // view's own copy from memory, the rest copied by the system from the
    // viewed file, which is what the view shows of it, without passing
    // through the program. FALSE with the last error when a write fails,
    // or ERROR_HANDLE_EOF when the viewed file ends before the view does.
    BOOL write_to(HANDLE file, std::size_t offset) const;

    std::uint8_t const* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Whether the file was cut short under the view, so that some of its
    // pages read as zeros: one of them did, or the file is now shorter
    // than the view. True too when its length can no longer be asked.
    bool cut_short() const;

private:
    FileView(std::uint8_t* data, std::size_t size, int fd)
        : m_data(data)
        , m_size(size)
        , m_fd(fd)
    {
    }

    std::uint8_t* m_data;
    std::size_t m_size;
    // The file, kept open to ask its length and to copy from.
    int m_fd;
    std::size_t m_frozen = 0;
};

}
