// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of the start-up screen kept in IO.SYS, on made-up IO.SYS files:
// screens drawn here, compressed by the project's own writer (literals
// only, and a greedy matcher whose copies cover every distance class and
// length), found among filler, chance block marks and a decoy chain; and
// every way a stream can be damaged, each of which gives no screen.
#include "logo/BuiltInScreen.h"

#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using logo::find_built_in_screen;
using logo::testing::Matching;
using logo::testing::ScreenToken;
using Bytes = std::vector<std::uint8_t>;
using Kind = ScreenToken::Kind;

// Draws screens as bitmap files, compresses them, hides them in made-up IO.SYS bytes and checks
// what find_built_in_screen gives back. The four samples are built once and shared by the tests,
// which copy one before changing it. Damage goes through Chain, which keeps token lists, header
// sizes and encoded blocks apart, so that a test can spoil one and leave the others as they were.
// The last tests change the bitmap's own header under a sound chain, and read through real files
// instead of memory.
constexpr std::size_t PixelOffset = 1078;
// With the 1078 bytes before them, 128000 pixel bytes make a file of 129078 bytes: 15 blocks of
// 8192 and a last one of 6198.
constexpr std::size_t PixelBytes = 320 * 400;

// Low byte first, as bitmap headers store their numbers; the four bytes must already exist.
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A screen as the measured ones are: 320 x 400 at 8 bits, entries 236 to
// 255 cycling, and with `two_zero_bytes` two zero bytes after the pixels,
// counted in the file's length (129080 bytes, a last block of 6200).
Bytes screen_file(std::function<std::uint8_t(int, int)> const& pixel, bool two_zero_bytes = false)
{
    Bytes file = vcl::testing::build_bitmap(320, 400, pixel);
    // Byte 50 is the low byte of the bitmap header's count of important colours.
    file[50] = 236;
    if (two_zero_bytes) {
        file.insert(file.end(), 2, 0);
        // The file length at offset 2 has to grow with the file, or the header would leave the two
        // zero bytes out.
        put_u32(file, 2, static_cast<std::uint32_t>(file.size()));
    }
    return file;
}

// A picture drawn in code: bands, a disc and a checkered corner.
Bytes drawn_screen()
{
    // The disc takes values 200 to 229 and the bands 0 to 191, so only the rows from 384 on use
    // the cycling entries: 20 columns of 16 pixels, one for each of 236 to 255.
    return screen_file([](int x, int y) {
        int const dx = x - 160;
        int const dy = y - 180;
        if (dx * dx + dy * dy < 60 * 60)
            return static_cast<std::uint8_t>(200 + (x + y) % 30);
        if (y >= 384)
            return static_cast<std::uint8_t>(236 + (x / 16) % 20);
        if (x < 64 && y < 64)
            return static_cast<std::uint8_t>(((x / 4) ^ (y / 4)) & 1 ? 15 : 0);
        return static_cast<std::uint8_t>(y / 2);
    });
}

// A screen whose pixels are noise with copies laid into it: from the
// sector's start on, a copy of each length from `first_length` to
// `last_length` in turn, each from a distance taken in turn from a list
// that runs through the three distance classes to the farthest, 4414, and
// each ended by a byte that differs from the one the copy would repeat
// next. A block's first sector holds none, having nothing before it.
Bytes copies_screen(std::uint32_t first_length, std::uint32_t last_length, bool two_zero_bytes)
{
    Bytes file = screen_file([](int, int) { return std::uint8_t { 0 }; }, two_zero_bytes);
    // A fixed seed for each range of lengths, so every run gives the same bytes.
    std::mt19937 random(first_length);
    // Noise stays below 192, which keeps the values 192 to 255 for the bytes that end the copies.
    for (std::size_t i = PixelOffset; i < PixelOffset + PixelBytes; ++i)
        file[i] = static_cast<std::uint8_t>(random() % 192);
    constexpr std::uint32_t distances[] = { 1, 2, 5, 63, 64, 200, 319, 320, 512, 1000, 2047, 4414, 3, 40, 100 };
    std::size_t next_distance = 0;
    std::uint8_t end_byte = 192;
    std::uint32_t length = first_length;
    // 1536 is the first multiple of 512 after the headers and palette. Sectors are counted from
    // the start of the file, as the writer cuts them, so a copy laid inside one here is also
    // inside one there.
    for (std::size_t sector = 1536; sector + 512 <= PixelOffset + PixelBytes && length <= last_length; sector += 512) {
        if (sector % 8192 == 0)
            continue;
        std::size_t at = sector;
        // A copy that no longer fits waits for the next sector. Length 512 fits only from a
        // sector's very start, and from 301 up a sector holds one copy.
        while (length <= last_length && at + length <= sector + 512) {
            std::uint32_t distance = distances[next_distance++ % std::size(distances)];
            // A distance may not reach before the block. At 512 bytes into a block 1000 is passed
            // over, while 1 fits anywhere here, so the loop ends.
            while (distance > at % 8192)
                distance = distances[next_distance++ % std::size(distances)];
            // Byte by byte and in rising order, so that a distance shorter than the length repeats
            // bytes just written.
            for (std::uint32_t i = 0; i < length; ++i)
                file[at + i] = file[at + i - distance];
            at += length++;
            // A copy that ends with its sector needs no end byte, since the writer stops there
            // anyway.
            if (at < sector + 512) {
                // `at` is already past the copy, so file[at - distance] is the byte it would take
                // next. Flipping the lowest bit makes the end byte differ and keeps it within 192
                // to 255.
                file[at] = end_byte == file[at - distance] ? static_cast<std::uint8_t>(end_byte ^ 1) : end_byte;
                end_byte = end_byte == 255 ? 192 : end_byte + 1;
                ++at;
            }
        }
    }
    return file;
}

struct Sample {
    char const* name;
    Bytes screen;
    Matching matching;
};

// Built on first use and kept to the end of the run. Tests pick samples by index, so the order
// matters: 0 is the drawn screen, 2 a different one of 129078 bytes, 3 the one of 129080.
std::vector<Sample> const& samples()
{
    static std::vector<Sample> const all = {
        { "drawn, literals only", drawn_screen(), Matching::LiteralsOnly },
        { "drawn, greedy", drawn_screen(), Matching::Greedy },
        { "copies of 2 to 300 bytes, 129078 bytes", copies_screen(2, 300, false), Matching::Greedy },
        { "copies of 301 to 512 bytes, 129080 bytes", copies_screen(301, 512, true), Matching::Greedy },
    };
    return all;
}

// A reference into the shared list; a test that changes the screen must take a copy.
Bytes const& drawn() { return samples()[0].screen; }

// Gives only the size, so that a failed comparison does not print some 129000 bytes. Plain Bytes
// are accepted too, as they convert to the optional.
std::string describe(std::optional<Bytes> const& found)
{
    return found ? "a screen of " + std::to_string(found->size()) + " bytes" : "no screen";
}

TEST(BuiltInScreen, TheWriterCoversEveryKindOfCopy)
{
    std::vector<std::vector<ScreenToken>> all;
    for (Sample const& sample : samples()) {
        auto const blocks = logo::testing::screen_tokens(sample.screen, sample.matching);
        // The block lists of all samples are put in one list, so no single sample has to hold
        // every kind of copy. Blocks stay separate in it, as copy_coverage counts positions from
        // each block's start.
        all.insert(all.end(), blocks.begin(), blocks.end());
    }
    auto const coverage = logo::testing::copy_coverage(all);
    EXPECT_GT(coverage.near, 0u);
    EXPECT_GT(coverage.middle, 0u);
    EXPECT_GT(coverage.far, 0u);
    EXPECT_EQ(coverage.shortest_distance, 1u);
    EXPECT_EQ(coverage.longest_distance, 4414u);
    EXPECT_GT(coverage.overlapping, 0u);
    EXPECT_GT(coverage.past_mark, 0u);
    // The missing lengths are gathered in one string, so that a failure names them all at once.
    std::string missing;
    for (std::uint32_t length = 2; length <= 512; ++length)
        if (!coverage.lengths[length])
            missing += " " + std::to_string(length);
    EXPECT_EQ(missing, "") << "copy lengths never written";
}

TEST(BuiltInScreen, TheWriterKeepsToTheFormat)
{
    // Sizes as the format's own writer gives them, and a last block of
    // 6200 bytes for the screen of 129080.
    Bytes const literal_chain = logo::testing::compress_screen(drawn(), Matching::LiteralsOnly);
    Bytes const greedy_chain = logo::testing::compress_screen(drawn(), Matching::Greedy);
    // A literal takes 9 bits and a mark 15, so a full block is 8192 * 9 + 16 * 15 = 73968 bits,
    // 9246 bytes, and 9254 with its header. Fifteen of these and a last block of 7006 bytes make
    // 145816.
    EXPECT_GT(literal_chain.size(), 140'000u);
    EXPECT_LT(literal_chain.size(), 150'000u);
    EXPECT_LT(greedy_chain.size(), literal_chain.size() / 2);
    auto const blocks = logo::testing::screen_tokens(samples()[3].screen, Matching::Greedy);
    // 129080 = 15 * 8192 + 6200.
    ASSERT_EQ(blocks.size(), 16u);
    EXPECT_EQ(logo::testing::apply_tokens(blocks.back()).size(), 6200u);
    // One mark for each sector begun: 16 for 8192 bytes, and (6200 + 511) / 512 = 13 for the last
    // block.
    for (auto const& tokens : blocks)
        EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(), [](ScreenToken const& t) { return t.kind == Kind::Mark; }),
            (logo::testing::apply_tokens(tokens).size() + 511) / 512);
}

TEST(BuiltInScreen, FoundByteForByteInMadeUpIoSysFiles)
{
    struct Layout {
        char const* name;
        logo::testing::IoSysLayout layout;
    };
    // The layout at offset 0 has to go without the decoy, because made_up_io_sys throws when the
    // screen would start before the decoy's end.
    Layout const layouts[] = {
        { "at an odd offset after filler and a decoy", {} },
        { "at offset 0x1E035", { .offset = 0x1E035, .length = 0x40000 } },
        { "at the smallest place, offset 0", { .offset = 0, .length = 0x30000, .decoy = false } },
    };
    for (Sample const& sample : samples()) {
        Bytes const chain = logo::testing::compress_screen(sample.screen, sample.matching);
        for (Layout const& layout : layouts) {
            SCOPED_TRACE(std::string(sample.name) + ", " + layout.name);
            Bytes const io_sys = logo::testing::made_up_io_sys(chain, layout.layout);
            auto const found = find_built_in_screen(io_sys);
            ASSERT_TRUE(found) << describe(found);
            EXPECT_TRUE(*found == sample.screen) << describe(found);
        }
    }
    // A chain that ends the file, with no zero words after it.
    Bytes const chain = logo::testing::compress_screen(drawn(), Matching::Greedy);
    // A length of 0 is raised to the chain's end and its four zero bytes, so cutting four bytes
    // leaves the chain's last byte as the file's last.
    Bytes io_sys = logo::testing::made_up_io_sys(chain, { .length = 0 });
    io_sys.resize(io_sys.size() - 4);
    EXPECT_EQ(find_built_in_screen(io_sys), drawn());
}

TEST(BuiltInScreen, FilesWithoutAScreenGiveNone)
{
    Bytes const chain = logo::testing::compress_screen(drawn(), Matching::Greedy);
    Bytes too_long = logo::testing::made_up_io_sys(chain);
    // One byte more than max_io_sys_size, the smallest length over the limit.
    too_long.resize(logo::max_io_sys_size + 1);
    Bytes marks;
    // Each header's first word, 0x8008, counts 8 bytes: the mark and four bytes of stream, which
    // are the first four of the next header. The size word claims 8192 decoded bytes.
    for (int i = 0; i < 20000; ++i)
        marks.insert(marks.end(), { 0x08, 0x80, 0x00, 0x20, 'D', 'S', 0, 0 });
    struct Case {
        char const* name;
        Bytes file;
    };
    // The lone block header has the first word 0x8004, which covers the mark and nothing more, so
    // its stream is empty although it claims 8192 bytes.
    Case const cases[] = {
        { "empty", {} },
        { "the mark alone", { 'D', 'S', 0, 0 } },
        { "a block header alone", { 0x04, 0x80, 0x00, 0x20, 'D', 'S', 0, 0 } },
        { "filler, chance marks and a decoy", logo::testing::io_sys_without_screen() },
        { "sound block headers over nothing", marks },
        { "a screen in a file over the largest IO.SYS", too_long },
        { "the bitmap itself, uncompressed", drawn() },
    };
    for (Case const& c : cases)
        EXPECT_EQ(describe(find_built_in_screen(c.file)), "no screen") << c.name;

    // The filler holds the block mark by chance many times over, and the
    // decoy's blocks hold it too: every one of them is a place tried.
    Bytes const filler = logo::testing::io_sys_without_screen();
    Bytes const mark = { 'D', 'S', 0, 0 };
    std::size_t places = 0;
    // Going on one byte after each hit counts every place. The filler writes 30 rounds of three
    // marks, 90 in all, before its block of other bytes and the decoy cover some and bring marks
    // of their own.
    for (auto at = filler.begin(); (at = std::search(at, filler.end(), mark.begin(), mark.end())) != filler.end(); ++at)
        ++places;
    EXPECT_GT(places, 80u);
}

// A screen's blocks before they are joined: the tokens of each, the
// decoded size each block's header gives, and whether its padding is
// ones; then its bytes.
struct Chain {
    // tokens, sizes and ones_padding run in parallel, one entry for each block. A case that adds a
    // block must add to all three, since encode reads them by the same index.
    std::vector<std::vector<ScreenToken>> tokens;
    std::vector<std::uint16_t> sizes;
    std::vector<bool> ones_padding;
    std::vector<Bytes> blocks;

    // The sizes are taken here, from the sound tokens, and do not follow later changes to them.
    // ones_padding starts all false; it can use tokens.size() because tokens is declared, and so
    // built, before it.
    Chain(Bytes const& screen, Matching matching)
        : tokens(logo::testing::screen_tokens(screen, matching))
        , ones_padding(tokens.size())
    {
        for (auto const& block : tokens)
            sizes.push_back(static_cast<std::uint16_t>(logo::testing::apply_tokens(block).size()));
    }
    // Has to run after the tokens are changed and before the blocks' bytes are, since it builds
    // the blocks anew. It does not use screen_chain, which would work the sizes out from the
    // damaged tokens and throw on a distance of 0.
    void encode()
    {
        blocks.clear();
        for (std::size_t i = 0; i < tokens.size(); ++i)
            blocks.push_back(logo::testing::screen_block(logo::testing::encode_tokens(tokens[i], ones_padding[i]), sizes[i]));
    }
    // Joins the blocks as they stand, with any changes made to their bytes; before encode there
    // are none to join.
    Bytes joined() const
    {
        Bytes bytes;
        for (Bytes const& block : blocks)
            bytes.insert(bytes.end(), block.begin(), block.end());
        return bytes;
    }
};

// The index of the first token of `kind` in a block, from `from` on.
std::size_t first_of(std::vector<ScreenToken> const& tokens, Kind kind, std::size_t from = 0)
{
    for (std::size_t i = from; i < tokens.size(); ++i)
        if (tokens[i].kind == kind)
            return i;
    // Records the failure and returns a usable index, so the test goes on to its end and is still
    // marked as failed.
    ADD_FAILURE() << "no such token";
    return 0;
}

// The token index at which a block's output reaches `at` bytes.
std::size_t token_at(std::vector<ScreenToken> const& tokens, std::uint32_t at)
{
    std::uint32_t done = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Marks are passed over, so at a sector's start this gives the token after the mark: with
        // literals only, 4096 is index 4104, behind eight marks. A copy that runs across `at`
        // never makes `done` equal to it and ends in the failure below.
        if (done == at && tokens[i].kind != Kind::Mark)
            return i;
        done += tokens[i].kind == Kind::Literal ? 1 : tokens[i].kind == Kind::Copy ? tokens[i].length : 0;
    }
    ADD_FAILURE() << "no token at " << at;
    return 0;
}

// Low byte first, as the block headers keep their words; anything above 16 bits is dropped.
void set_u16(Bytes& block, std::size_t at, std::uint32_t value)
{
    block[at] = static_cast<std::uint8_t>(value);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(BuiltInScreen, TheFirstSoundChainIsTaken)
{
    Bytes const chain = logo::testing::compress_screen(drawn(), Matching::Greedy);
    Bytes const other = samples()[2].screen;
    Bytes const other_chain = logo::testing::compress_screen(other, Matching::Greedy);
    // A damaged copy of the screen's chain (a copy distance made 0 in its
    // last block) before a sound chain of another screen, then the screen.
    Chain damaged(drawn(), Matching::Greedy);
    // Only the last block is spoilt, so the blocks before it are sound and the chain cannot be
    // refused by its start.
    damaged.tokens.back()[first_of(damaged.tokens.back(), Kind::Copy)].distance = 0;
    damaged.encode();
    Bytes joined = damaged.joined();
    // Two zero words, without bit 15, end a chain; without them the next chain's blocks would
    // follow on directly.
    joined.insert(joined.end(), { 0, 0, 0, 0 });
    joined.insert(joined.end(), other_chain.begin(), other_chain.end());
    joined.insert(joined.end(), { 0, 0, 0, 0 });
    joined.insert(joined.end(), chain.begin(), chain.end());
    Bytes const io_sys = logo::testing::made_up_io_sys(joined);
    // Getting drawn() here would mean that the damaged chain was let through or that the last
    // chain was taken instead of the first sound one.
    EXPECT_EQ(find_built_in_screen(io_sys), other);
}

TEST(BuiltInScreen, EveryDamageGivesNoScreen)
{
    using Tokens = std::vector<ScreenToken>;
    // Token changes pass through the encoder and give a well-packed stream with wrong content;
    // byte changes reach what the encoder sets itself, such as header words and the stream's end.
    struct Case {
        char const* name;
        Matching matching;
        // Changes the blocks' tokens, then (after encoding) their bytes.
        std::function<void(Chain&)> change_tokens;
        std::function<void(Chain&)> change_bytes;
    };
    auto const none = [](Chain&) {};
    Case const cases[] = {
        { "a near copy from distance 0", Matching::Greedy,
            [](Chain& c) { c.tokens[2][first_of(c.tokens[2], Kind::Copy)].distance = 0; }, none },
        { "a copy from before the block's first byte", Matching::LiteralsOnly,
            [](Chain& c) {
                // The block's third byte copied from 5 back, where the
                // previous block's bytes would be.
                Tokens& t = c.tokens[1];
                // Two literals go and a copy of two bytes comes in, so the block still decodes to
                // the size in its header. Only one byte stands before the copy, too few for a
                // distance of 5.
                t.erase(t.begin() + 1, t.begin() + 3);
                t.insert(t.begin() + 1, ScreenToken::copy(5, 2));
            },
            none },
        { "a middle copy from past the block's decoded bytes", Matching::LiteralsOnly,
            [](Chain& c) {
                Tokens& t = c.tokens[1];
                t.erase(t.begin() + 30, t.begin() + 34);
                // Thirty bytes are decoded by then, and 64 is the shortest distance of the middle
                // class. Four bytes replace four, so the size stays right.
                t.insert(t.begin() + 30, ScreenToken::copy(64, 4));
            },
            none },
        { "more bytes than the block's header says", Matching::LiteralsOnly,
            [](Chain& c) {
                Tokens& t = c.tokens.back();
                // The token before the final mark is the last literal. A copy of two in its place
                // makes 6199 bytes where the header still says 6198, without reaching a sector's
                // end.
                t[t.size() - 2] = ScreenToken::copy(1, 2);
            },
            none },
        { "the last block without its last mark", Matching::LiteralsOnly, [](Chain& c) { c.tokens.back().pop_back(); },
            none },
        { "a block with a byte after its stream", Matching::Greedy, none,
            [](Chain& c) {
                Bytes& block = c.blocks[3];
                block.push_back(0);
                // The first word counts from the block's fifth byte, hence the 4. It is set again
                // so that the next block is still found where this one ends, and the extra byte is
                // the only thing wrong.
                set_u16(block, 0, 0x8000 | static_cast<std::uint32_t>(block.size() - 4));
            } },
        { "a block's stream cut short", Matching::Greedy, none,
            [](Chain& c) {
                Bytes& block = c.blocks[3];
                // Three bytes are 24 bits, more than the final mark's 15 and at most 7 of padding,
                // so the cut also takes bits of the token before the mark.
                block.resize(block.size() - 3);
                set_u16(block, 0, 0x8000 | static_cast<std::uint32_t>(block.size() - 4));
            } },
        { "a copy across a sector boundary", Matching::LiteralsOnly,
            [](Chain& c) {
                Tokens& t = c.tokens[1];
                // With literals only, 511 is the last byte of the first sector. The three tokens
                // taken out are that literal, the mark and the literal for byte 512.
                std::size_t const at = token_at(t, 511);
                // Bytes 511 and 512 as one copy, and no mark between.
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(at), t.begin() + static_cast<std::ptrdiff_t>(at) + 3);
                t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), ScreenToken::copy(1, 2));
            },
            none },
        { "a literal where a mark is due", Matching::LiteralsOnly,
            [](Chain& c) {
                Tokens& t = c.tokens[1];
                // The literal for byte 512 then follows byte 511 directly, and the decoded size
                // does not change.
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(first_of(t, Kind::Mark)));
            },
            none },
        { "a copy where a mark is due", Matching::Greedy,
            [](Chain& c) {
                Tokens& t = c.tokens[2];
                std::size_t mark = first_of(t, Kind::Mark);
                // Looks for a mark with a copy right behind it, so that taking the mark away
                // leaves a copy, not a literal, at the sector's start.
                while (t[mark + 1].kind != Kind::Copy)
                    mark = first_of(t, Kind::Mark, mark + 1);
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(mark));
            },
            none },
        { "a mark inside a sector", Matching::LiteralsOnly,
            [](Chain& c) { c.tokens[1].insert(c.tokens[1].begin() + 100, ScreenToken::mark()); }, none },
        { "a mark before the block's first byte", Matching::LiteralsOnly,
            [](Chain& c) { c.tokens[1].insert(c.tokens[1].begin(), ScreenToken::mark()); }, none },
        { "two marks in a row", Matching::LiteralsOnly,
            [](Chain& c) {
                Tokens& t = c.tokens[1];
                t.insert(t.begin() + static_cast<std::ptrdiff_t>(first_of(t, Kind::Mark)), ScreenToken::mark());
            },
            none },
        { "two marks at a block's end", Matching::LiteralsOnly,
            [](Chain& c) { c.tokens[4].push_back(ScreenToken::mark()); }, none },
        { "nine zeros in a length", Matching::Greedy,
            [](Chain& c) {
                // The copy is replaced by raw bits because the encoder writes no length of this
                // form for copies of up to 512 bytes.
                Tokens& t = c.tokens[2];
                std::size_t const at = first_of(t, Kind::Copy);
                // A near copy from 1 back (bits 0, 0, then 1 in six bits),
                // its length nine zeros, a one and nine bits.
                t[at] = ScreenToken::raw(1 << 2, 8);
                // Nine zeros mean n = 9, so the length would be 1 + 512 + 0 = 513, one more than
                // the longest allowed; the longest proper form has eight zeros. The order of the
                // inserts puts these bits between the distance and the length's low bits.
                t.insert(t.begin() + static_cast<std::ptrdiff_t>(at) + 1, ScreenToken::raw(1 << 9, 10));
                t.insert(t.begin() + static_cast<std::ptrdiff_t>(at) + 2, ScreenToken::raw(0, 9));
            },
            none },
        { "padding bits of one", Matching::Greedy,
            [](Chain& c) {
                for (std::size_t i = 0; i < c.tokens.size(); ++i) {
                    // The first block whose stream does not end on a byte.
                    if (logo::testing::encode_tokens(c.tokens[i], true) != logo::testing::encode_tokens(c.tokens[i])) {
                        // With a stream that fills its last byte the setting would change nothing,
                        // and the chain would stay sound. The two encodings differ only where
                        // there is padding.
                        c.ones_padding[i] = true;
                        return;
                    }
                }
                ADD_FAILURE() << "every stream ends on a byte";
            },
            none },
        { "a short block that is not the last", Matching::LiteralsOnly,
            [](Chain& c) {
                // Block 1 cut in two of 4096 bytes each.
                Tokens& t = c.tokens[1];
                // The index is that of the token after the mark at 4096, so the first half keeps
                // its closing mark and the second begins with a literal. With no copies, the
                // second half needs nothing from the first.
                std::size_t const half = token_at(t, 4096);
                Tokens second(t.begin() + static_cast<std::ptrdiff_t>(half), t.end());
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(half), t.end());
                // The new block goes into all three lists to keep them in step. The decoded bytes
                // of the whole chain are the same as before; only the way they are split is new.
                c.tokens.insert(c.tokens.begin() + 2, second);
                c.sizes[1] = 4096;
                c.sizes.insert(c.sizes.begin() + 2, 4096);
                c.ones_padding.push_back(false);
            },
            none },
        { "a first block said to be short", Matching::LiteralsOnly, none,
            [](Chain& c) { set_u16(c.blocks[0], 2, 8191); } },
        { "a first block of 8000 bytes", Matching::LiteralsOnly,
            [](Chain& c) {
                // Its last 192 bytes, and the mark after them, moved to
                // the front of the second block, whose last 192 go on.
                for (std::size_t i = 0; i + 1 < c.tokens.size(); ++i) {
                    Tokens& t = c.tokens[i];
                    // The old size is needed here, so sizes[i] is lowered only afterwards. For the
                    // first block the cut is at 8000; each full block after it has grown to 8384
                    // and is cut at 8192.
                    std::size_t const cut = token_at(t, c.sizes[i] - 192u);
                    // end() - 1 leaves the block's final mark where it is.
                    Tokens moved(t.begin() + static_cast<std::ptrdiff_t>(cut), t.end() - 1);
                    t.erase(t.begin() + static_cast<std::ptrdiff_t>(cut), t.end() - 1);
                    Tokens& next = c.tokens[i + 1];
                    next.insert(next.begin(), moved.begin(), moved.end());
                    c.sizes[i + 1] = static_cast<std::uint16_t>(c.sizes[i + 1] + 192);
                    c.sizes[i] = static_cast<std::uint16_t>(c.sizes[i] - 192);
                    // The marks again every 512 bytes of each.
                    for (Tokens* block : { &t, &next }) {
                        // Moving bytes shifts every sector boundary in the next block, so the old
                        // marks are dropped and new ones set by counting bytes.
                        Tokens marked;
                        std::uint32_t done = 0;
                        for (ScreenToken const& token : *block) {
                            if (token.kind == Kind::Mark)
                                continue;
                            marked.push_back(token);
                            done += token.kind == Kind::Copy ? token.length : 1;
                            if (done % 512 == 0)
                                marked.push_back(ScreenToken::mark());
                        }
                        // A block that ends inside a sector still needs its closing mark: 8000
                        // bytes end 320 into one.
                        if (done % 512 != 0)
                            marked.push_back(ScreenToken::mark());
                        *block = marked;
                    }
                    // The 192 bytes are handed on from block to block until one has room. The last
                    // does, with 6198 + 192 = 6390, so the sizes are 8000, then 8192 fourteen
                    // times, then 6390, and the total stays 129078.
                    if (c.sizes[i + 1] <= 8192)
                        break;
                }
            },
            none },
        { "a last block past the file's length", Matching::LiteralsOnly,
            [](Chain& c) {
                Tokens& t = c.tokens.back();
                t.pop_back();
                t.insert(t.end(), { ScreenToken::literal(1), ScreenToken::literal(2), ScreenToken::mark() });
                // Header and stream agree on 6200 bytes, so the block is sound by itself; the
                // chain gives 129080 bytes where the bitmap's header says 129078.
                c.sizes.back() += 2;
            },
            none },
        { "a last block of 8192 bytes where fewer are left", Matching::LiteralsOnly,
            [](Chain& c) {
                Tokens& t = c.tokens.back();
                t.pop_back();
                // Fills the block from 6198 to 8192 with literals. The last one ends on a multiple
                // of 512, so the loop also sets the closing mark. The block is sound by itself but
                // longer than what the bitmap has left.
                for (std::uint32_t done = c.sizes.back(); done < 8192;) {
                    t.push_back(ScreenToken::literal(static_cast<std::uint8_t>(done)));
                    if (++done % 512 == 0)
                        t.push_back(ScreenToken::mark());
                }
                c.sizes.back() = 8192;
            },
            none },
        { "a last block said to be longer than it is", Matching::LiteralsOnly, none,
            [](Chain& c) { set_u16(c.blocks.back(), 2, c.sizes.back() + 1u); } },
        { "the last block missing", Matching::Greedy, none, [](Chain& c) { c.blocks.pop_back(); } },
        { "a block header without bit 15", Matching::Greedy, none,
            [](Chain& c) { c.blocks[5][1] &= 0x7F; } },
        { "a block of fewer than 4 bytes after its first word", Matching::Greedy, none,
            [](Chain& c) { set_u16(c.blocks[5], 0, 0x8003); } },
        { "a last block of fewer than 4 bytes after its first word, at the file's end", Matching::Greedy, none,
            [](Chain& c) {
                // The first word 0x8003 counts 3 bytes, too few even for the four of the mark.
                c.blocks.back() = { 0x03, 0x80, 0, 0, 'D', 'S', 0, 0 };
                // The right decoded size is put back, so that the block is not refused for a size
                // of 0.
                set_u16(c.blocks.back(), 2, c.sizes.back());
            } },
        { "a block that decodes to 0 bytes", Matching::Greedy, none, [](Chain& c) { set_u16(c.blocks[5], 2, 0); } },
        { "a block that decodes to more than 8192 bytes", Matching::Greedy, none,
            [](Chain& c) { set_u16(c.blocks[5], 2, 8193); } },
        { "a block without its mark", Matching::Greedy, none, [](Chain& c) { c.blocks[5][7] = 1; } },
        { "the file ending inside the last block", Matching::Greedy, none,
            [](Chain& c) { c.blocks.back().resize(c.blocks.back().size() / 2); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chain for each case, so no damage carries over to the next.
        Chain chain(drawn(), c.matching);
        c.change_tokens(chain);
        chain.encode();
        c.change_bytes(chain);
        // The file ends with the chain and its four zero bytes, so no filler comes after it. The
        // decoy is still in front, and taking it for the screen would fail the test too.
        Bytes io_sys = logo::testing::made_up_io_sys(chain.joined(), { .length = 0 });
        // The case's name decides: those with "the file" in it lose the four zero bytes. Renaming
        // a case can therefore change what it tests.
        if (std::string(c.name).find("the file") != std::string::npos) {
            // Cut to the chain's end, with no room behind it, so that a read
            // past the file is caught by the sanitizers.
            io_sys.resize(io_sys.size() - 4);
            io_sys.shrink_to_fit();
        }
        EXPECT_EQ(describe(find_built_in_screen(io_sys)), "no screen");
    }
}

TEST(BuiltInScreen, OnlyA320By400BitmapOf8BitsIsTheScreen)
{
    struct Case {
        char const* name;
        std::function<void(Bytes&)> change;
        bool found;
    };
    // The offsets are those of a bitmap's headers. At 319 wide, rows are still padded to 320
    // bytes, so the pixels fit and only the width is wrong; pixels starting at 2000 would end at
    // 130000, past the file's 129078 bytes.
    Case const cases[] = {
        { "as drawn", [](Bytes&) {}, true },
        { "not BM", [](Bytes& f) { f[1] = 'A'; }, false },
        { "an info header of 12 bytes", [](Bytes& f) { put_u32(f, 14, 12); }, false },
        { "319 wide", [](Bytes& f) { put_u32(f, 18, 319); }, false },
        { "321 wide", [](Bytes& f) { put_u32(f, 18, 321); }, false },
        { "stored top row first", [](Bytes& f) { put_u32(f, 22, static_cast<std::uint32_t>(-400)); }, false },
        { "401 high", [](Bytes& f) { put_u32(f, 22, 401); }, false },
        { "4 bits a pixel", [](Bytes& f) { f[28] = 4; }, false },
        { "run-length encoded", [](Bytes& f) { put_u32(f, 30, 1); }, false },
        { "a length that leaves out pixels", [](Bytes& f) { put_u32(f, 2, static_cast<std::uint32_t>(f.size() - 1)); },
            false },
        { "pixels said to start too late to be whole", [](Bytes& f) { put_u32(f, 10, 2000); }, false },
        { "no image size, as one measured screen has", [](Bytes& f) { put_u32(f, 34, 0); }, true },
        { "an image size of 128000", [](Bytes& f) { put_u32(f, 34, 128000); }, true },
        { "no cycling colours", [](Bytes& f) { f[50] = 0; }, true },
    };
    for (Case const& c : cases) {
        Bytes screen = drawn();
        // Changed before compression, so the chain is sound in every case and only the bitmap's
        // header can decide.
        c.change(screen);
        Bytes const io_sys = logo::testing::made_up_io_sys(logo::testing::compress_screen(screen, Matching::Greedy));
        auto const found = find_built_in_screen(io_sys);
        EXPECT_EQ(describe(found), c.found ? describe(screen) : "no screen") << c.name;
        // The line above has already recorded a screen not found; the second test keeps `found`
        // from being read when it is empty.
        if (c.found && found) {
            EXPECT_TRUE(*found == screen) << c.name;
        }
    }
}

TEST(BuiltInScreen, ReadThroughTheFileLayer)
{
    win32::TempDrives drives { 'c' };
    Bytes const io_sys = logo::testing::made_up_io_sys(logo::testing::compress_screen(drawn()));
    win32::TempDrives::write_file(drives.host_path('c', "IO.SYS"), std::string(io_sys.begin(), io_sys.end()));
    // Written as IO.SYS and opened in small letters, so the name has to be matched without regard
    // to case.
    EXPECT_EQ(logo::read_built_in_screen("c:\\io.sys"), drawn());

    Bytes too_long = io_sys;
    too_long.resize(logo::max_io_sys_size + 1);
    win32::TempDrives::write_file(drives.host_path('c', "big.sys"), std::string(too_long.begin(), too_long.end()));
    EXPECT_EQ(describe(logo::read_built_in_screen("c:\\big.sys")), "no screen");

    // A missing file is an error with a message, unlike a file without a screen, which gives an
    // empty result. The catch lets the message be compared; an exception of another type leaves
    // the test and fails it.
    try {
        logo::read_built_in_screen("c:\\winboot.sys");
        ADD_FAILURE() << "a missing file raised nothing";
    } catch (rtl::EFOpenError const& error) {
        EXPECT_EQ(error.Message(), "Cannot open file c:\\winboot.sys");
    }
}

}
