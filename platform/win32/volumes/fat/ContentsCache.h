// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the bytes of small files of a FAT image read or written
// lately, by path, so that a file read right after it was copied (as the
// program reads a logo) is not copied out of the image again. Kept until
// the volume drops them with their folder; bounded in size.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace win32 {

class ContentsCache {
public:
    // The bytes kept of `path`, or null.
    std::string const* find(std::string const& path) const;
    // Keeps `bytes` as those of `path`, unless they are too many to keep.
    void keep(std::string const& path, std::string const& bytes);
    void forget(std::string const& path);
    // The bytes of `from` kept as those of `to` (a rename).
    void moved(std::string const& from, std::string const& to);
    // Forgets the files whose folders lie under `touched` (FatPaths.h).
    void forget_under(std::vector<std::string> const& touched);
    void forget_everything();

private:
    std::map<std::string, std::string> m_contents;
    std::size_t m_size = 0;
};

}
