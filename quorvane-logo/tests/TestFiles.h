// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - small helpers the tests share: a scratch folder, file
// bytes, and reading the fields of a logo file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace companion::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp writes the letters it chose over the six X's in place, so it needs a writable
        // string, and the path is taken from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-logo-test.XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        // The overload with an error code does not throw for a file that cannot be removed; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // With a copy, two destructors would remove the same folder, the first while the other object
    // still used it.
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    std::string file(std::string const& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A file that cannot be opened fails the test without stopping it, and the result is then empty.
inline Bytes read_bytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(std::string const& path, Bytes const& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out) << "cannot write " << path;
}

// Lowest byte first: 78 56 34 12 reads as 0x12345678. Each byte is widened before its shift, and
// at() throws when the field runs past the end.
inline std::uint32_t u32_at(Bytes const& bytes, std::size_t at)
{
    return std::uint32_t { bytes.at(at) } | std::uint32_t { bytes.at(at + 1) } << 8
        | std::uint32_t { bytes.at(at + 2) } << 16 | std::uint32_t { bytes.at(at + 3) } << 24;
}

inline std::uint32_t u16_at(Bytes const& bytes, std::size_t at)
{
    return std::uint32_t { bytes.at(at) } | std::uint32_t { bytes.at(at + 1) } << 8;
}

// Overwrites four bytes that must exist already, lowest first; the vector does not grow.
inline void put_u32_at(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}
