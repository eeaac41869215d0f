// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the project's own writer of the compressed start-up screen
// that IO.SYS holds, for tests, the fuzz corpus and the demo drive, so that
// no screen comes from outside the project.
//
// A bitmap file is cut into pieces of 8192 bytes (the last holds the rest);
// each piece becomes a block: a word 0x8000 | S (S the bytes from the
// block's 5th to its end), a word with the piece's length, "DS\0\0", then
// the bit stream of the piece's tokens with a sector mark after every 512
// bytes and at the end, padded with zero bits to a byte. Tokens are
// literals and copies of 2 to 512 bytes from 1 to 4414 bytes back within
// the piece; no token crosses a 512-byte boundary.
//
// The tokens are written as given, so that a test can also write streams
// the reader must refuse.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace logo::testing {

struct ScreenToken {
    enum class Kind {
        Literal,
        Copy,
        Mark,
        Bits, // `bit_count` raw bits of `bits`, low bit first: for damage
    };
    Kind kind = Kind::Literal;
    std::uint8_t byte = 0;
    std::uint32_t distance = 0;
    std::uint32_t length = 0;
    std::uint32_t bits = 0;
    int bit_count = 0;

    static ScreenToken literal(std::uint8_t byte) { return { Kind::Literal, byte }; }
    static ScreenToken copy(std::uint32_t distance, std::uint32_t length)
    {
        return { Kind::Copy, 0, distance, length };
    }
    static ScreenToken mark() { return { Kind::Mark }; }
    static ScreenToken raw(std::uint32_t bits, int bit_count) { return { Kind::Bits, 0, 0, 0, bits, bit_count }; }
};

enum class Matching {
    LiteralsOnly,
    // Greedy: at each place the longest copy the piece allows, the nearest
    // of equal ones, else a literal.
    Greedy,
};

// The tokens of one piece (up to 8192 bytes), marks included.
std::vector<ScreenToken> piece_tokens(std::span<std::uint8_t const> piece, Matching matching);

// What the tokens decode to, to check a hand-made token list.
std::vector<std::uint8_t> apply_tokens(std::vector<ScreenToken> const& tokens);

// The bit stream of the tokens, padded to a byte with `padding` bits.
std::vector<std::uint8_t> encode_tokens(std::vector<ScreenToken> const& tokens, bool padding = false);

// A block around a bit stream, its first word saying the stream's length.
std::vector<std::uint8_t> screen_block(std::vector<std::uint8_t> const& stream, std::uint16_t decoded_size);

// The tokens of each piece of a bitmap file, in order.
std::vector<std::vector<ScreenToken>> screen_tokens(std::span<std::uint8_t const> bitmap_file, Matching matching);

// The blocks of the token lists laid end to end; each block's decoded size
// is what its tokens decode to.
std::vector<std::uint8_t> screen_chain(std::vector<std::vector<ScreenToken>> const& blocks);

// screen_chain(screen_tokens(bitmap_file, matching)).
std::vector<std::uint8_t> compress_screen(std::span<std::uint8_t const> bitmap_file, Matching matching = Matching::Greedy);

// What kinds of copies a set of token lists holds, to show that a test's
// streams use every kind the format has.
struct CopyCoverage {
    // Copies from 1 to 63, 64 to 319 and 320 to 4414 bytes back.
    std::uint64_t near = 0;
    std::uint64_t middle = 0;
    std::uint64_t far = 0;
    // A copy of each length from 2 to 512 was seen.
    std::vector<bool> lengths = std::vector<bool>(513);
    // Copies that read what they write, and copies that reach back past
    // the start of their sector.
    std::uint64_t overlapping = 0;
    std::uint64_t past_mark = 0;
    std::uint32_t shortest_distance = 0xFFFFFFFF;
    std::uint32_t longest_distance = 0;
};
CopyCoverage copy_coverage(std::vector<std::vector<ScreenToken>> const& blocks);

}
