// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names of a folder listing.
#include "platform/win32/functions/NameListing.h"

#include "platform/win32/Windows.h"
#include "platform/win32/functions/LastError.h"
#include "platform/win32/rules/CodePage.h"
#include "platform/win32/volumes/VolumeFailure.h"
#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/state/NameResolution.h"

namespace win32 {

void NameListing::add(std::string_view name)
{
    // Taken before the append, while the text's length is still where this name will begin: after
    // "AB", "CDE" gets start 2 and size 3.
    m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
    m_sizes.push_back(static_cast<std::uint16_t>(name.size()));
    m_text.append(name);
}

// Only starts and sizes move; the text stays put, so views already handed out still show their
// names. With order {2, 0, 1} the old third name comes first. Indexes are not checked.
void NameListing::reorder(std::vector<std::uint32_t> const& order)
{
    std::vector<std::uint32_t> starts;
    std::vector<std::uint16_t> sizes;
    starts.reserve(order.size());
    sizes.reserve(order.size());
    for (std::uint32_t const index : order) {
        starts.push_back(m_starts[index]);
        sizes.push_back(m_sizes[index]);
    }
    m_starts = std::move(starts);
    m_sizes = std::move(sizes);
}

BOOL list_names(LPCSTR pattern, DWORD mask, DWORD wanted, NameListing& names)
{
    win32::begin_call();
    auto const path = resolve_name(pattern, NameUse::Pattern);
    if (path.error != ERROR_SUCCESS)
        return fail(path.failure());
    if (path.given_name.empty())
        return fail(ERROR_FILE_NOT_FOUND);
    std::shared_ptr<FolderNames const> listed;
    if (int const error_number = path.volume->list_names(path.parent_host, listed))
        return win32::fail_errno(error_number);
    // Other bits drop out of the test; a mask with none left lets every entry through to the name
    // match.
    mask &= FolderNames::kind_attributes;
    for (std::size_t index = 0; index < listed->size(); ++index) {
        // With mask DIRECTORY | HIDDEN and wanted DIRECTORY, a hidden folder keeps both bits and
        // is skipped.
        if ((listed->attributes(index) & mask) != (wanted & mask))
            continue;
        std::string_view const name = listed->name(index);
        if (!name_matches(path.given_name, name))
            continue;
        // Spelt and cut short as FindFirstFileA gives it.
        std::string spelt = code_page_from_utf8(name);
        if (spelt.size() > MAX_PATH - 1)
            spelt.resize(MAX_PATH - 1);
        // Adds to whatever the caller's list already holds; nothing here clears it.
        names.add(spelt);
    }
    return TRUE;
}

}
