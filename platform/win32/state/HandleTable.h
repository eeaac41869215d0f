// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the objects behind the layer's handles.
//
// A handle is a small number the layer gave out, never a pointer, so a
// stale or made-up handle is found out (ERROR_INVALID_HANDLE) instead of
// being followed.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/Windows.h"
#include "platform/win32/volumes/Volume.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>
#include <variant>
#include <vector>

namespace win32 {

struct OpenFile {
    int fd = -1;
    bool can_read = false;
    bool can_write = false;
    // The volume the file lies on, which takes what was written when the
    // handle is flushed or closed.
    std::shared_ptr<Volume> volume;
    bool written = false;
};

// One entry of a listing, as FindNextFileA gives it out.
struct ListedEntry {
    std::string name; // in the code page
    DWORD attributes = 0;
    std::uint64_t size = 0;
};

struct Listing {
    std::vector<ListedEntry> entries;
    std::size_t next = 0;
};

using HandleObject = std::variant<OpenFile, Listing>;

HANDLE add_handle(HandleObject object);

// The object behind a handle of that kind, or null.
OpenFile* open_file_of(HANDLE handle);
Listing* listing_of(HANDLE handle);

// Forgets a handle; false when it was not one the layer gave out.
bool remove_handle(HANDLE handle);

}
