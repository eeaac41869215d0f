// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - little-endian fields: read, written and appended at any offset.
#include "platform/win32/rules/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(LittleEndian, ReadsWritesAndAppendsFieldsLeastSignificantByteFirst)
{
    struct Case {
        std::vector<std::uint8_t> bytes; // the field at offset 1, after a filler byte
        int width;
        std::uint32_t value;
    };
    Case const cases[] = {
        { { 0xEE, 0x00, 0x00 }, 16, 0 },
        { { 0xEE, 0x42, 0x4D }, 16, 0x4D42 }, // "BM"
        { { 0xEE, 0x34, 0x12 }, 16, 0x1234 },
        { { 0xEE, 0xFF, 0x80 }, 16, 0x80FF }, // the top bit set stays unsigned
        { { 0xEE, 0xFF, 0xFF }, 16, 0xFFFF },
        { { 0xEE, 0x00, 0x00, 0x00, 0x00 }, 32, 0 },
        { { 0xEE, 0x78, 0x56, 0x34, 0x12 }, 32, 0x12345678 },
        { { 0xEE, 0x36, 0x04, 0x00, 0x00 }, 32, 1078 }, // a 256-colour bitmap's pixel offset
        { { 0xEE, 0x01, 0x00, 0x00, 0x80 }, 32, 0x80000001 },
        { { 0xEE, 0xFF, 0xFF, 0xFF, 0xFF }, 32, 0xFFFFFFFF },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.width == 16 ? win32::read_le16(c.bytes, 1) : win32::read_le32(c.bytes, 1), c.value);

        std::vector<std::uint8_t> written(c.bytes.size(), 0xAB);
        written[0] = 0xEE;
        if (c.width == 16)
            win32::write_le16(written, 1, c.value);
        else
            win32::write_le32(written, 1, c.value);
        EXPECT_EQ(written, c.bytes);

        std::vector<std::uint8_t> appended = { 0xEE };
        if (c.width == 16)
            win32::append_le16(appended, c.value);
        else
            win32::append_le32(appended, c.value);
        EXPECT_EQ(appended, c.bytes);
    }
    // A 16-bit write keeps only the value's low 16 bits and touches no byte
    // beyond its two.
    std::vector<std::uint8_t> bytes(4, 0xAB);
    win32::write_le16(bytes, 1, 0x123456);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t> { 0xAB, 0x56, 0x34, 0xAB }));
}

}
