// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - views of files in place.
#include "platform/win32/functions/FileView.h"

#include "platform/win32/Windows.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/rules/ErrnoMap.h"
#include "platform/win32/state/HandleTable.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>

namespace win32 {

namespace {

// The code goes through the last error and is read back from there, so the failure returned and
// GetLastError agree.
Failure failure_of(DWORD code)
{
    SetLastError(code);
    return last_failure();
}

}

// The mapping, a descriptor of the view's own and the guard are acquired in that order, and each
// failure releases what was acquired before it. Once the view object exists, its destructor
// releases all three.
std::variant<std::shared_ptr<FileView const>, Failure> FileView::of(HANDLE file, std::size_t frozen)
{
    SetLastError(ERROR_SUCCESS);
    auto const* open_file = open_file_of(file);
    if (open_file == nullptr)
        return failure_of(ERROR_INVALID_HANDLE);
    if (!open_file->can_read)
        return failure_of(ERROR_ACCESS_DENIED);
    struct stat info {};
    if (sys_calls().fstat(open_file->fd, &info) != 0)
        return failure_of(error_from_errno(errno));
    if (info.st_size <= 0)
        return failure_of(ERROR_HANDLE_EOF);
    // This keeps the cast to size_t below from losing bits where size_t is narrower than the file
    // size, as in a 32-bit process.
    if (static_cast<std::uint64_t>(info.st_size) > SIZE_MAX / 2)
        return failure_of(ERROR_NOT_SUPPORTED);
    auto const size = static_cast<std::size_t>(info.st_size);
    void* mapped = nullptr;
    if (int const error_number = open_file->volume->map(open_file->fd, size, mapped))
        return failure_of(error_number == ENOTSUP ? ERROR_NOT_SUPPORTED : error_from_errno(error_number));
    // The view needs a descriptor of its own so that it still works after the caller closes the
    // handle. The duplicate shares its file position with the original.
    int const fd = sys_calls().fcntl(open_file->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        // Saved first, because munmap may overwrite errno.
        int const error_number = errno;
        sys_calls().munmap(mapped, size);
        return failure_of(error_from_errno(error_number));
    }
    // Guarded before the first page is touched: the file may already be
    // shorter than it was a moment ago.
    if (sys_calls().guard_mapping(mapped, size) != 0) {
        sys_calls().munmap(mapped, size);
        sys_calls().close(fd);
        return failure_of(ERROR_NOT_SUPPORTED);
    }
    std::shared_ptr<FileView const> view(new FileView(static_cast<std::uint8_t*>(mapped), size, fd));
    // A write to each page of the frozen part makes it the process's own
    // copy, which the file's later changes no longer reach.
    auto* const bytes = static_cast<std::uint8_t volatile*>(mapped);
    std::size_t const frozen_end = std::min(frozen, size);
    // Volatile keeps the compiler from dropping these writes of a byte to itself. With frozen at
    // 5000 in a larger file, bytes 0, 4096 and, below, 4999 are written.
    for (std::size_t at = 0; at < frozen_end; at += 4096)
        bytes[at] = bytes[at];
    if (frozen_end > 0)
        bytes[frozen_end - 1] = bytes[frozen_end - 1];
    std::const_pointer_cast<FileView>(view)->m_frozen = frozen_end;
    return view;
}

// Both halves continue from the target's current position, which WriteFile and the system's copy
// each move forward. A failure midway leaves the bytes already written in the target.
BOOL FileView::write_to(HANDLE file, std::size_t offset) const
{
    auto* open_file = open_file_of(file);
    if (open_file == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    if (!open_file->can_write)
        return fail(ERROR_ACCESS_DENIED);
    // An offset past the end becomes the end, so nothing is written and the call succeeds.
    offset = std::min(offset, m_size);
    // The view's own copy, from memory.
    if (offset < m_frozen) {
        std::size_t const end = m_frozen;
        while (offset < end) {
            DWORD put = 0;
            if (!WriteFile(file, m_data + offset, static_cast<DWORD>(end - offset), &put, nullptr))
                return FALSE;
            offset += put;
        }
    }
    // The system's copy does not pass through WriteFile, so the handle is marked as written here.
    open_file->written = true;
    // The rest, from the file.
    while (offset < m_size) {
        // The read offset is passed explicitly, since using the descriptor's own position would
        // also move that of the handle it was duplicated from.
        auto from = static_cast<off_t>(offset);
        ssize_t const copied
            = sys_calls().copy_file_range(m_fd, &from, open_file->fd, nullptr, m_size - offset, 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // Between files the system cannot copy between (another kind
            // of file system, an older system), the bytes go through the
            // view.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                // This goes on from the current offset, so bytes the system has already copied are
                // not written twice. Pieces of at most 1 GiB keep the count within a DWORD.
                while (offset < m_size) {
                    DWORD put = 0;
                    DWORD const piece = static_cast<DWORD>(std::min<std::size_t>(m_size - offset, 1u << 30));
                    if (!WriteFile(file, m_data + offset, piece, &put, nullptr))
                        return FALSE;
                    offset += put;
                }
                return TRUE;
            }
            return fail_errno(errno);
        }
        // Zero means the viewed file ends at or before this offset; without this test the loop
        // would never finish.
        if (copied == 0)
            return fail(ERROR_HANDLE_EOF);
        offset += static_cast<std::size_t>(copied);
    }
    return TRUE;
}

// The guard is lifted only after the pages are unmapped, so they are never reachable without it.
FileView::~FileView()
{
    sys_calls().munmap(m_data, m_size);
    sys_calls().unguard_mapping(m_data);
    sys_calls().close(m_fd);
}

// The guard remembers a missing page that was read, even if the file has grown again since. The
// length catches a cut nobody has read into yet: a view of 10000 bytes over a file now 6000 long.
bool FileView::cut_short() const
{
    if (sys_calls().mapping_cut_short(m_data))
        return true;
    struct stat info {};
    return sys_calls().fstat(m_fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < m_size;
}

}
