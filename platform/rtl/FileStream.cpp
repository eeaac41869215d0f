// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rtl/FileStream.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <limits>

namespace rtl {

namespace {

// ReadFile and WriteFile take a DWORD count; longer transfers go in pieces.
constexpr std::size_t largest_piece = std::numeric_limits<DWORD>::max();

// Returns INVALID_HANDLE_VALUE on failure rather than raising, so that the constructor can choose
// the error class from the mode.
HANDLE open_file(std::string const& file_name, FileMode mode)
{
    switch (mode) {
    case FileMode::OpenRead:
        return CreateFileA(file_name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
    case FileMode::Create:
        return CreateFileA(file_name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    case FileMode::CreateNew:
        return CreateFileA(file_name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr);
    case FileMode::CreateNewAsSpelled:
        return CreateFileA(file_name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_POSIX_SEMANTICS, nullptr);
    }
    // Reached only by a value outside the enumeration, which then counts as a failed open.
    return INVALID_HANDLE_VALUE;
}

}

TFileStream::TFileStream(std::string const& file_name, FileMode mode)
    : m_file_name(file_name)
    , m_handle(open_file(file_name, mode))
{
    if (m_handle != INVALID_HANDLE_VALUE)
        return;
    if (mode == FileMode::OpenRead)
        throw EFOpenError(file_name, win32::last_failure().sentence);
    throw EFCreateError(file_name, win32::last_failure().sentence);
}

TFileStream::~TFileStream()
{
    // When the constructor raises, the destructor does not run, so the handle here is one that was
    // opened.
    CloseHandle(m_handle);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    auto* at = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // The limit keeps the cast from losing bits: 5,000,000,000 bytes go as a piece of
        // 4,294,967,295 and one of 705,032,705.
        DWORD const piece = static_cast<DWORD>(std::min(count - done, largest_piece));
        DWORD got = 0;
        BOOL const read = ReadFile(m_handle, at + done, piece, &got, nullptr);
        // Counted before the result is checked, so that bytes delivered by a failing call are
        // still in the total.
        done += got;
        // ReadFile reports the end of the file as success with no bytes; without the second test
        // the loop would never end there.
        if (!read || got == 0)
            break;
    }
    return done;
}

std::size_t TFileStream::Write(void const* buffer, std::size_t count)
{
    auto const* at = static_cast<std::uint8_t const*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        DWORD const piece = static_cast<DWORD>(std::min(count - done, largest_piece));
        // A failed write still reports what reached the file.
        DWORD put = 0;
        BOOL const written = WriteFile(m_handle, at + done, piece, &put, nullptr);
        done += put;
        // A call that succeeds but writes nothing also stops the loop, which could otherwise
        // repeat it forever.
        if (!written || put == 0)
            break;
    }
    return done;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count)
{
    // When this raises, the buffer may already hold the first part of the data.
    if (Read(buffer, count) != count)
        throw EReadError(win32::last_failure().sentence);
}

void TFileStream::WriteBuffer(void const* buffer, std::size_t count)
{
    if (Write(buffer, count) != count)
        throw EWriteError(win32::last_failure().sentence);
}

void TFileStream::FlushBuffers()
{
    if (!FlushFileBuffers(m_handle))
        throw EWriteError(win32::last_failure().sentence);
}

std::uint64_t TFileStream::Size() const
{
    DWORD high = 0;
    // The low half of a valid length can equal INVALID_FILE_SIZE, as for a file of 4,294,967,295
    // bytes, so only the last error tells the two apart. An error left by an earlier call would
    // make such a length look like a failure.
    SetLastError(ERROR_SUCCESS);
    DWORD const low = GetFileSize(m_handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        throw EReadError(win32::last_failure().sentence);
    // Widened to 64 bits before the shift, which would otherwise push the high half out. A high
    // half of 1 and a low half of 5 make 4,294,967,301.
    return std::uint64_t { high } << 32 | low;
}

}
