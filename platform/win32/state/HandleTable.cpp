// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the handle table.
#include "platform/win32/state/HandleTable.h"

#include <cstdint>
#include <map>

namespace win32 {

namespace {

// Keeps the objects behind all live handles in one process-wide map, keyed by the handle's number.
// Lookups search by number and then by kind, so a listing's handle asked for as an open file gives
// null. Pointers given out survive later additions, but not the removal of their own handle.
struct Table {
    std::map<std::uintptr_t, HandleObject> objects;
    // Handles go up in fours, as Windows' do, and are never given out twice.
    std::uintptr_t last = 0;
};

Table& table()
{
    static Table handles;
    return handles;
}

template<typename Object>
Object* object_of(HANDLE handle)
{
    auto& objects = table().objects;
    auto const found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects.end())
        return nullptr;
    return std::get_if<Object>(&found->second);
}

}

HANDLE add_handle(HandleObject object)
{
    Table& handles = table();
    // Raised before use, so the first handle is 4 and not null.
    handles.last += 4;
    handles.objects.emplace(handles.last, std::move(object));
    return reinterpret_cast<HANDLE>(handles.last);
}

OpenFile* open_file_of(HANDLE handle)
{
    return object_of<OpenFile>(handle);
}

Listing* listing_of(HANDLE handle)
{
    return object_of<Listing>(handle);
}

bool remove_handle(HANDLE handle)
{
    return table().objects.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

}
