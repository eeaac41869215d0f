// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a file read whole through the file layer, for tests.
#include "platform/win32/testing/ReadThroughLayer.h"

namespace win32::testing {

// Opens an existing file, reads it in a single ReadFile call sized by GetFileSize, and gives
// failures as bracketed text, so a test compares one string in either case.
std::string read_through_layer(LPCSTR name)
{
    HANDLE const file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open: " + std::to_string(GetLastError()) + ">";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    BOOL const read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    // Fetched before CloseHandle, which could replace the last error.
    DWORD const error = GetLastError();
    CloseHandle(file);
    return read ? bytes.substr(0, got) : "<cannot read: " + std::to_string(error) + ">";
}

}
