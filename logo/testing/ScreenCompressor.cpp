// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/testing/ScreenCompressor.h"

#include <algorithm>
#include <stdexcept>

namespace logo::testing {

namespace {

// Turns a bitmap file into a chain of compressed blocks in two stages, so that the token lists can
// be altered in between. piece_tokens splits a piece into literals, copies and marks with the help
// of Matcher; encode_tokens then writes tokens as bits and screen_block puts the header in front.
// apply_tokens decodes a list without going through bits, which is how screen_chain learns the
// size to put in a block's header. Blocks share no state, since matching starts afresh with each
// piece.
constexpr std::uint32_t piece_size = 8192;
constexpr std::uint32_t sector_size = 512;
// The far class stores distance - 320 in 12 bits, and 0xFFF there is the sector mark, so 320 +
// 4094 = 4414 is the last distance left.
constexpr std::uint32_t max_distance = 4414;
constexpr std::uint32_t max_length = 512;

class BitWriter {
public:
    // Bits are taken from the low end of `value` and fill each byte from its low end: 1 in six
    // bits goes out as 1, 0, 0, 0, 0, 0.
    void put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (m_used == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() |= static_cast<std::uint8_t>(1 << m_used);
            m_used = (m_used + 1) % 8;
        }
    }
    // Fills up a byte already begun, then moves the bytes out, so nothing may be put after this.
    std::vector<std::uint8_t> finish(bool padding)
    {
        while (m_used != 0)
            put(padding ? 1 : 0, 1);
        return std::move(m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_used = 0;
};

// Needs a length of 2 or more. Length 2 is the single bit 1; length 5 gives n = 2, so 0, 0, 1 and
// then 0 in two bits; length 512 gives n = 8 and 255 in eight bits.
void put_length(BitWriter& bits, std::uint32_t length)
{
    // n the largest with 2^n <= L - 1: n zero bits, a 1, then n bits.
    int n = 0;
    while ((std::uint32_t { 2 } << n) <= length - 1)
        ++n;
    bits.put(0, n);
    bits.put(1, 1);
    bits.put(length - 1 - (std::uint32_t { 1 } << n), n);
}

// Finds, for each place of a piece in turn, the longest copy there: from
// at most 4414 bytes back, no longer than 512 bytes and not past the
// sector's end; the nearest of equally long ones. The places before are
// chained by their first two bytes, nearest first.
class Matcher {
public:
    explicit Matcher(std::span<std::uint8_t const> piece)
        : m_piece(piece)
        , m_head(65536, -1)
        , m_previous(piece.size(), -1)
    {
    }

    ScreenToken longest_copy(std::uint32_t at)
    {
        // Places join the chains only once `at` has passed them, so no place finds itself, and
        // `at` must not go down between calls. Places inside a copy just taken are caught up here.
        while (m_added < at)
            add(m_added++);
        std::uint32_t const room = std::min({ max_length, sector_size - at % sector_size,
            static_cast<std::uint32_t>(m_piece.size()) - at });
        ScreenToken best = ScreenToken::copy(0, 0);
        if (room < 2 || at + 1 >= m_piece.size())
            return best;
        // The search goes outward from the nearest place, so the first one too far ends it, and
        // the strict > below keeps the nearest of equal lengths.
        for (int from = m_head[key(at)]; from >= 0 && at - from <= max_distance && best.length < room;
             from = m_previous[from]) {
            std::uint32_t length = 0;
            // The source may run on past `at` into bytes the copy itself makes: in a run of zeros,
            // distance 1 can fill the whole room.
            while (length < room && m_piece[at + length] == m_piece[from + length])
                ++length;
            if (length > best.length)
                best = ScreenToken::copy(at - from, length);
        }
        return best;
    }

private:
    std::uint32_t key(std::uint32_t at) const { return std::uint32_t { m_piece[at] } << 8 | m_piece[at + 1]; }
    void add(std::uint32_t at)
    {
        if (at + 1 >= m_piece.size())
            return;
        m_previous[at] = m_head[key(at)];
        m_head[key(at)] = static_cast<int>(at);
    }

    std::span<std::uint8_t const> m_piece;
    // m_head holds the latest place for each two-byte key, m_previous the one before each place
    // with the same key; -1 ends a chain.
    std::vector<int> m_head;
    std::vector<int> m_previous;
    std::uint32_t m_added = 0;
};

}

std::vector<ScreenToken> piece_tokens(std::span<std::uint8_t const> piece, Matching matching)
{
    std::vector<ScreenToken> tokens;
    std::uint32_t const size = static_cast<std::uint32_t>(piece.size());
    Matcher matcher(piece);
    std::uint32_t at = 0;
    while (at < size) {
        ScreenToken token = ScreenToken::literal(piece[at]);
        if (matching == Matching::Greedy) {
            ScreenToken const copy = matcher.longest_copy(at);
            if (copy.length >= 2)
                token = copy;
        }
        tokens.push_back(token);
        at += token.kind == ScreenToken::Kind::Copy ? token.length : 1;
        // Copies stop at sector ends, so `at` lands on every multiple of 512. A piece that ends on
        // one gets a single mark there, and an empty piece gets none.
        if (at % sector_size == 0 || at == size)
            tokens.push_back(ScreenToken::mark());
    }
    return tokens;
}

std::vector<std::uint8_t> apply_tokens(std::vector<ScreenToken> const& tokens)
{
    std::vector<std::uint8_t> out;
    for (ScreenToken const& token : tokens) {
        if (token.kind == ScreenToken::Kind::Literal)
            out.push_back(token.byte);
        if (token.kind != ScreenToken::Kind::Copy)
            continue;
        if (token.distance == 0 || token.distance > out.size())
            throw std::invalid_argument("a copy from before the block");
        // The output grows with each step, so the source moves along: after "ab", distance 1 and
        // length 3 add "bbb".
        for (std::uint32_t i = 0; i < token.length; ++i)
            out.push_back(out[out.size() - token.distance]);
    }
    return out;
}

std::vector<std::uint8_t> encode_tokens(std::vector<ScreenToken> const& tokens, bool padding)
{
    BitWriter bits;
    for (ScreenToken const& token : tokens) {
        // The first two bits tell the kinds apart: unequal for a literal, 0 0 for a near copy, 1 1
        // for the rest, where a third bit parts middle copies from far ones and marks.
        switch (token.kind) {
        case ScreenToken::Kind::Literal:
            // a, then b = !a, then the low 7 bits.
            bits.put(token.byte >> 7, 1);
            bits.put((token.byte >> 7) ^ 1, 1);
            bits.put(token.byte & 0x7F, 7);
            break;
        case ScreenToken::Kind::Copy:
            if (token.distance < 64) {
                bits.put(0, 2);
                bits.put(token.distance, 6);
            } else if (token.distance < 320) {
                bits.put(3, 2);
                bits.put(0, 1);
                bits.put(token.distance - 64, 8);
            } else {
                bits.put(3, 2);
                bits.put(1, 1);
                bits.put(token.distance - 320, 12);
            }
            put_length(bits, token.length);
            break;
        case ScreenToken::Kind::Mark:
            bits.put(3, 2);
            bits.put(1, 1);
            bits.put(0xFFF, 12);
            break;
        case ScreenToken::Kind::Bits:
            bits.put(token.bits, token.bit_count);
            break;
        }
    }
    return bits.finish(padding);
}

std::vector<std::uint8_t> screen_block(std::vector<std::uint8_t> const& stream, std::uint16_t decoded_size)
{
    // The four bytes of the block mark and the stream. A stream of 9246 bytes gives 9250, 0x2422,
    // so the first word is 0xA422, stored as 22 A4; above 0x7FFF the length would run into bit 15.
    std::size_t const after_first_words = 4 + stream.size();
    if (after_first_words > 0x7FFF)
        throw std::invalid_argument("a block too long for its first word");
    std::uint32_t const first_word = 0x8000 | static_cast<std::uint32_t>(after_first_words);
    std::vector<std::uint8_t> block = { static_cast<std::uint8_t>(first_word), static_cast<std::uint8_t>(first_word >> 8),
        static_cast<std::uint8_t>(decoded_size), static_cast<std::uint8_t>(decoded_size >> 8), 'D', 'S', 0, 0 };
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}

std::vector<std::vector<ScreenToken>> screen_tokens(std::span<std::uint8_t const> bitmap_file, Matching matching)
{
    std::vector<std::vector<ScreenToken>> blocks;
    for (std::size_t at = 0; at < bitmap_file.size(); at += piece_size)
        blocks.push_back(piece_tokens(bitmap_file.subspan(at, std::min<std::size_t>(piece_size, bitmap_file.size() - at)), matching));
    return blocks;
}

std::vector<std::uint8_t> screen_chain(std::vector<std::vector<ScreenToken>> const& blocks)
{
    std::vector<std::uint8_t> chain;
    for (auto const& tokens : blocks) {
        // apply_tokens throws on a copy that reaches before its block, so a list damaged that way
        // cannot be joined here.
        auto const block
            = screen_block(encode_tokens(tokens), static_cast<std::uint16_t>(apply_tokens(tokens).size()));
        chain.insert(chain.end(), block.begin(), block.end());
    }
    return chain;
}

std::vector<std::uint8_t> compress_screen(std::span<std::uint8_t const> bitmap_file, Matching matching)
{
    return screen_chain(screen_tokens(bitmap_file, matching));
}

CopyCoverage copy_coverage(std::vector<std::vector<ScreenToken>> const& blocks)
{
    CopyCoverage coverage;
    for (auto const& tokens : blocks) {
        std::uint64_t at = 0;
        for (ScreenToken const& token : tokens) {
            if (token.kind == ScreenToken::Kind::Literal)
                ++at;
            if (token.kind != ScreenToken::Kind::Copy)
                continue;
            (token.distance < 64 ? coverage.near : token.distance < 320 ? coverage.middle : coverage.far) += 1;
            if (token.length < coverage.lengths.size())
                coverage.lengths[token.length] = true;
            coverage.overlapping += token.distance < token.length;
            // At 600, which is 88 bytes into its sector, a copy from 100 back starts in the sector
            // before.
            coverage.past_mark += token.distance > at % sector_size;
            coverage.shortest_distance = std::min(coverage.shortest_distance, token.distance);
            coverage.longest_distance = std::max(coverage.longest_distance, token.distance);
            at += token.length;
        }
    }
    return coverage;
}

}
