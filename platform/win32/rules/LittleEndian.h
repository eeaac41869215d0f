// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - 16- and 32-bit fields stored least significant byte first, as
// the system's formats store them (bitmaps, the boot screen, FAT, disk
// image headers).
//
// No bounds are checked here: the caller has made sure the field's bytes
// are there, as each format's reader does before it looks at a field. The
// 16-bit reads give a 32-bit value, so that shifting or adding them never
// goes through a signed int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace win32 {

inline std::uint32_t read_le16(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return std::uint32_t { bytes[at] } | std::uint32_t { bytes[at + 1] } << 8;
}

inline std::uint32_t read_le32(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return read_le16(bytes, at) | read_le16(bytes, at + 2) << 16;
}

inline void write_le16(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void write_le32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    write_le16(bytes, at, value & 0xFFFF);
    write_le16(bytes, at + 2, value >> 16);
}

// The field put at the end of `out`.
inline void append_le16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    append_le16(out, value & 0xFFFF);
    append_le16(out, value >> 16);
}

}
