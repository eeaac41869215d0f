// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/BuiltInScreen.h"

#include "platform/rtl/FileStream.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/win32/rules/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace logo {

namespace {

// A block: a word with bit 15 set and the bytes after its first four, a
// word with the bytes it decodes to, the mark, then the bit stream.
constexpr std::size_t block_header_size = 8;
constexpr std::uint8_t block_mark[] = { 'D', 'S', 0, 0 };
constexpr std::uint32_t full_block = 8192;
constexpr std::uint32_t sector_size = 512;
// The 12-bit distance field's last value is the sector mark.
constexpr std::uint32_t sector_mark = 0xFFF;
// Lengths are 2^n + 1 + T with n zero bits before a 1 and T of n bits.
constexpr int max_length_zeros = 8;

// The screen's bitmap: the file header, the 40-byte info header, 256
// colours and 320 x 400 pixel bytes at the least; twice that at the most,
// which no screen comes near, so that a damaged header cannot make the
// reader decode far.
constexpr std::size_t screen_header_size = 54;
constexpr std::uint32_t min_screen_file = 14 + 40 + 256 * 4 + 320 * 400;
constexpr std::uint32_t max_screen_file = 2 * min_screen_file;

struct Block {
    std::size_t stream_start = 0;
    std::size_t end = 0;            // where the next block starts
    std::uint32_t decoded_size = 0; // 1 to 8192
};

// The block whose header starts at `start`, when the header is sound and
// the whole block lies inside the file.
std::optional<Block> block_at(std::span<std::uint8_t const> file, std::size_t start)
{
    if (start > file.size() || file.size() - start < block_header_size)
        return std::nullopt;
    std::uint8_t const* const header = file.data() + start;
    std::uint32_t const first_word = win32::read_le16(file, start);
    std::size_t const after_first_words = first_word & 0x7FFF;
    std::uint32_t const decoded_size = win32::read_le16(file, start + 2);
    if ((first_word & 0x8000) == 0 || after_first_words < sizeof block_mark || decoded_size == 0
        || decoded_size > full_block || std::memcmp(header + 4, block_mark, sizeof block_mark) != 0
        || after_first_words > file.size() - start - 4)
        return std::nullopt;
    return Block { start + block_header_size, start + 4 + after_first_words, decoded_size };
}

// The bit stream: bytes in address order, in each byte bit 0 first; a field
// is read least significant bit first.
class BitReader {
public:
    BitReader(std::uint8_t const* begin, std::uint8_t const* end)
        : m_next(begin)
        , m_end(end)
    {
    }

    // False when the stream ends first.
    bool read(int count, std::uint32_t& value)
    {
        while (m_count < count) {
            if (m_next == m_end)
                return false;
            m_buffer |= std::uint64_t { *m_next++ } << m_count;
            m_count += 8;
        }
        value = static_cast<std::uint32_t>(m_buffer & ((std::uint64_t { 1 } << count) - 1));
        m_buffer >>= count;
        m_count -= count;
        return true;
    }

    // After the last mark: the rest of the byte is zero and the block ends
    // with that byte. Bytes are only taken as bits are asked for, so fewer
    // than 8 bits are ever left over.
    bool ends_cleanly() const { return m_buffer == 0 && m_next == m_end; }

private:
    std::uint8_t const* m_next;
    std::uint8_t const* m_end;
    std::uint64_t m_buffer = 0;
    int m_count = 0;
};

// Whether the first bytes of a bitmap file are those of the screen: "BM",
// a length within bounds, the 40-byte info header, 320 x 400 pixels stored
// bottom row first, 8 bits a pixel, uncompressed.
bool is_screen_header(std::uint8_t const* start)
{
    std::span<std::uint8_t const> const file(start, 34);
    std::uint32_t const length = win32::read_le32(file, 2);
    return file[0] == 'B' && file[1] == 'M' && length >= min_screen_file && length <= max_screen_file
        && win32::read_le32(file, 14) == 40 && win32::read_le32(file, 18) == 320 && win32::read_le32(file, 22) == 400
        && win32::read_le16(file, 28) == 8 && win32::read_le32(file, 30) == 0;
}

// Decodes one block on its own into `out`, which has room for its decoded
// size; false for any damage. With `first`, the output is given up as soon
// as it can be seen not to start as the screen does, so that chance matches
// of the mark cost little.
bool decode_block(std::span<std::uint8_t const> file, Block const& block, std::uint8_t* out, bool first)
{
    BitReader bits(file.data() + block.stream_start, file.data() + block.end);
    std::uint32_t const size = block.decoded_size;
    std::uint32_t done = 0;
    // A mark was read at the present position, the one a mark was due at.
    bool marked = false;
    bool header_seen = !first;
    for (;;) {
        if (!header_seen && done >= screen_header_size) {
            if (!is_screen_header(out))
                return false;
            header_seen = true;
        }
        // A mark follows every 512 bytes and the block's last byte, once.
        bool const mark_due = done > 0 && (done % sector_size == 0 || done == size) && !marked;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        if (!bits.read(1, a) || !bits.read(1, b))
            return false;
        if (a != b) {
            std::uint32_t low = 0;
            if (mark_due || !bits.read(7, low))
                return false;
            out[done++] = static_cast<std::uint8_t>(a << 7 | low);
            marked = false;
            continue;
        }
        std::uint32_t distance = 0;
        if (a == 0) {
            if (!bits.read(6, distance) || distance == 0)
                return false;
        } else {
            std::uint32_t far = 0;
            if (!bits.read(1, far))
                return false;
            if (far == 0) {
                if (!bits.read(8, distance))
                    return false;
                distance += 64;
            } else {
                if (!bits.read(12, distance))
                    return false;
                if (distance == sector_mark) {
                    if (!mark_due)
                        return false;
                    marked = true;
                    if (done == size)
                        return bits.ends_cleanly();
                    continue;
                }
                distance += 320;
            }
        }
        if (mark_due)
            return false;
        int zeros = 0;
        for (std::uint32_t bit = 0; bit == 0; ++zeros) {
            if (zeros > max_length_zeros || !bits.read(1, bit))
                return false;
        }
        --zeros;
        std::uint32_t tail = 0;
        if (!bits.read(zeros, tail))
            return false;
        std::uint32_t const length = (std::uint32_t { 1 } << zeros) + 1 + tail;
        if (distance > done || length > size - done || done % sector_size + length > sector_size)
            return false;
        // Byte by byte: a copy may overlap what it writes.
        for (std::uint32_t i = 0; i < length; ++i, ++done)
            out[done] = out[done - distance];
        marked = false;
    }
}

// The screen whose chain starts at `start`, or nothing.
std::optional<std::vector<std::uint8_t>> screen_at(std::span<std::uint8_t const> file, std::size_t start)
{
    auto const first = block_at(file, start);
    // The screen is longer than one block, so its first block is full.
    if (!first || first->decoded_size != full_block)
        return std::nullopt;
    std::array<std::uint8_t, full_block> first_out;
    if (!decode_block(file, *first, first_out.data(), true))
        return std::nullopt;
    std::uint32_t const length = win32::read_le32(first_out, 2);
    std::vector<std::uint8_t> screen(length);
    std::copy(first_out.begin(), first_out.end(), screen.begin());
    std::uint32_t done = full_block;
    std::size_t next = first->end;
    while (done < length) {
        auto const block = block_at(file, next);
        std::uint32_t const left = length - done;
        // Only the last block may be short, and none may go past the end.
        if (!block || block->decoded_size > left || (block->decoded_size != full_block && block->decoded_size != left)
            || !decode_block(file, *block, screen.data() + done, false))
            return std::nullopt;
        done += block->decoded_size;
        next = block->end;
    }
    std::span<std::uint8_t const> const held_image = std::span<std::uint8_t const>(screen).subspan(14);
    if (!vcl::bitmap_decodes(held_image, win32::read_le32(screen, 10)))
        return std::nullopt;
    return screen;
}

}

std::optional<std::vector<std::uint8_t>> find_built_in_screen(std::span<std::uint8_t const> io_sys)
{
    if (io_sys.size() > max_io_sys_size)
        return std::nullopt;
    auto const begin = io_sys.begin();
    // The mark stands 4 bytes into its block, so the first place is at 4.
    for (auto at = begin + std::min<std::size_t>(4, io_sys.size()); at != io_sys.end(); ++at) {
        at = std::search(at, io_sys.end(), std::begin(block_mark), std::end(block_mark));
        if (at == io_sys.end())
            break;
        if (auto screen = screen_at(io_sys, static_cast<std::size_t>(at - begin) - 4))
            return screen;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_built_in_screen(std::string const& file_name)
{
    std::vector<std::uint8_t> bytes;
    {
        rtl::TFileStream stream(file_name, rtl::FileMode::OpenRead);
        std::uint64_t const size = stream.Size();
        if (size > max_io_sys_size)
            return std::nullopt;
        bytes.resize(static_cast<std::size_t>(size));
        stream.ReadBuffer(bytes.data(), bytes.size());
    }
    return find_built_in_screen(bytes);
}

}
