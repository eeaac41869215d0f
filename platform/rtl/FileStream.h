// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a file opened as a stream of bytes, over the Windows file
// functions.
//
// The stream owns its handle from construction to destruction; a file that
// cannot be opened or created raises at construction, so a stream that
// exists is always open.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl {

enum class FileMode {
    OpenRead,  // an existing file, for reading
    Create,    // created, or truncated when it exists, for reading and writing
    CreateNew, // created for reading and writing; fails when the name exists
    // As CreateNew, but only the name exactly as spelled counts, so the
    // folder is not read for other spellings of it: for a name the program
    // makes up to be new, such as a temporary file's.
    CreateNewAsSpelled,
};

class TFileStream {
public:
    // Raises EFOpenError (OpenRead) or EFCreateError (Create, CreateNew)
    // with `file_name` as passed. The failed call's last error is kept, so
    // that a caller can tell a name that exists from other failures.
    TFileStream(std::string const& file_name, FileMode mode);
    ~TFileStream();
    TFileStream(TFileStream const&) = delete;
    TFileStream& operator=(TFileStream const&) = delete;

    // The number of bytes read, fewer than `count` only at the end of the
    // file or when reading fails.
    std::size_t Read(void* buffer, std::size_t count);
    // The number of bytes written, fewer than `count` only when writing
    // fails, as on a full disk.
    std::size_t Write(void const* buffer, std::size_t count);
    // Raises EReadError unless all `count` bytes were read.
    void ReadBuffer(void* buffer, std::size_t count);
    // Raises EWriteError unless all `count` bytes were written.
    void WriteBuffer(void const* buffer, std::size_t count);
    // Writes the file through to the disk; raises EWriteError when that fails.
    void FlushBuffers();
    // The file's length in bytes; raises EReadError when it cannot be read.
    std::uint64_t Size() const;

    std::string const& FileName() const { return m_file_name; }
    // The file layer's handle of the file, which the stream keeps.
    HANDLE Handle() const { return m_handle; }

private:
    std::string m_file_name;
    HANDLE m_handle;
};

}
