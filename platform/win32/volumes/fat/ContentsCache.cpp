// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the bytes of small files of a FAT image read or written lately.
#include "platform/win32/volumes/fat/ContentsCache.h"

#include "platform/win32/volumes/fat/FatPaths.h"

namespace win32 {

// Holds whole file contents in a map by path, with a running byte count that bounds it. A pointer
// that find gives leads into the map, so it is good only until that entry is dropped, replaced or
// moved.
std::string const* ContentsCache::find(std::string const& path) const
{
    auto const kept = m_contents.find(path);
    return kept == m_contents.end() ? nullptr : &kept->second;
}

void ContentsCache::forget(std::string const& path)
{
    if (auto const old = m_contents.find(path); old != m_contents.end()) {
        m_size -= old->second.size();
        m_contents.erase(old);
    }
}

void ContentsCache::keep(std::string const& path, std::string const& bytes)
{
    constexpr std::size_t largest_kept = 2 << 20;
    constexpr std::size_t most_kept = 16 << 20;
    // Old bytes go even when the new ones are too large to keep, so no stale contents stay.
    // `bytes` must not be the string kept for `path`, which is destroyed here.
    forget(path);
    if (bytes.size() > largest_kept)
        return;
    // With 15 MiB kept, 2 MiB more empties the cache first.
    if (m_size + bytes.size() > most_kept)
        forget_everything();
    m_contents.emplace(path, bytes);
    m_size += bytes.size();
}

void ContentsCache::moved(std::string const& from, std::string const& to)
{
    if (auto kept = m_contents.extract(from))
        m_contents[to] = std::move(kept.mapped());
}

void ContentsCache::forget_under(std::vector<std::string> const& touched)
{
    for (auto kept = m_contents.begin(); kept != m_contents.end();) {
        if (!fat_lies_under(fat_parent_of(kept->first), touched)) {
            ++kept;
            continue;
        }
        m_size -= kept->second.size();
        kept = m_contents.erase(kept);
    }
}

void ContentsCache::forget_everything()
{
    m_contents.clear();
    m_size = 0;
}

}
