// SPDX-License-Identifier: GPL-3.0-or-later
// The check over a table of files: good logos, each single fault, files
// that are not bitmaps at all.
#include "logo/LogoCheck.h"
#include "logo/LogoEncoder.h"
#include "logo/testing/GoodLogo.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include "platform/win32/rules/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

using namespace logo;
using logo::testing::good_logo;
using Bytes = std::vector<std::uint8_t>;



// Takes the file by value, so each edit works on its own copy and the shared good logo stays as
// built. The change patches header bytes by fixed offset and may also grow or shrink the vector,
// which is why it gets the vector itself and not a span of it.
Bytes changed(Bytes bytes, std::function<void(Bytes&)> const& change)
{
    change(bytes);
    return bytes;
}

// A standard-palette bitmap of any layout, as paint programs save them.
Bytes built(vcl::testing::BitmapLayout const& layout)
{
    // Above 8 bits a pixel there is no palette to index, so the colour is made from the position
    // itself. The casts keep the low byte only: column 320 gives a red of 64.
    if (layout.bit_count > 8)
        return vcl::testing::build_direct_bitmap(layout, [](int x, int y) {
            return vcl::testing::Colour { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0 };
        });
    // Diagonal bands of 8 by 8 blocks. The remainder keeps the index within 0 to 15, so the same
    // picture also fits a 4-bit bitmap; pixel (8, 8) gets entry 2.
    return vcl::testing::build_indexed_bitmap(layout, vcl::testing::standard_palette(),
        [](int x, int y) { return static_cast<std::uint8_t>((x / 8 + y / 8) % 16); });
}

// The layout that passes the check with no fault. Cases start from it and change one property, so
// that a fault found can only come from that property.
vcl::testing::BitmapLayout logo_layout()
{
    vcl::testing::BitmapLayout layout;
    layout.width = 320;
    layout.height = 400;
    layout.bit_count = 8;
    return layout;
}

// One row of the table: a file and all that the check must say of it. The cycle members are apart
// from the faults because an odd cycle field is no fault.
struct CheckCase {
    char const* name;
    Bytes file;
    std::set<Fault> faults; // empty for a good logo
    // Empty both for a still logo and for one whose cycle field cannot be made out; cycle_unknown
    // tells the two apart.
    std::optional<std::uint32_t> cycle_first;
    bool cycle_unknown = false;
};

// Turns a set into one line, so that a failed comparison prints fault names and not raw enum
// values. The set's own order makes equal sets give equal strings, and an empty set reads "none".
std::string names(std::set<Fault> const& faults)
{
    std::string out;
    for (Fault fault : faults)
        out += std::string(out.empty() ? "" : ",") + fault_name(fault);
    return out.empty() ? "none" : out;
}

TEST(LogoCheck, TellsEachFaultOfEachFileAndWhichEntriesCycle)
{
    // Each call changes a fresh copy of the good layout, so the cases cannot affect one another.
    auto layout = [](std::function<void(vcl::testing::BitmapLayout&)> const& change) {
        auto l = logo_layout();
        change(l);
        return built(l);
    };
    std::vector<CheckCase> const cases = {
        { "a still logo", good_logo(0), {}, std::nullopt },
        { "a logo whose last twenty entries cycle", good_logo(236), {}, 236u },
        { "a logo whose entries from 1 cycle", good_logo(1), {}, 1u },
        { "a still logo a paint program saved", built(logo_layout()), {}, std::nullopt },
        { "one column too many", layout([](auto& l) { l.width = 321; }), { Fault::Size }, std::nullopt },
        { "a screen's size", layout([](auto& l) { l.width = 640, l.height = 480; }), { Fault::Size }, std::nullopt },
        { "stored top row first", layout([](auto& l) { l.top_down = true; }), { Fault::Header }, std::nullopt },
        { "24 bits a pixel", layout([](auto& l) { l.bit_count = 24; }), { Fault::Depth }, std::nullopt },
        { "4 bits a pixel", layout([](auto& l) { l.bit_count = 4; }), { Fault::Depth }, std::nullopt },
        { "run-length encoded", layout([](auto& l) { l.encoding = vcl::testing::Encoding::RunLength; }),
            { Fault::Compression }, std::nullopt },
        { "the older 12-byte header", layout([](auto& l) { l.core_header = true; }), { Fault::Header },
            std::nullopt },
        { "a 124-byte header", changed(good_logo(0), [](Bytes& b) {
             // The longer header needs 124 - 40 = 84 more bytes, put in at 54 where the 40-byte
             // header ends. The pixel offset at 10 and the file size at 2 must follow, or the file
             // would show other faults than the header's; the size is written last because it
             // counts the inserted bytes.
             win32::write_le32(b, 14, 124);
             b.insert(b.begin() + 54, 84, 0);
             win32::write_le32(b, 10, 14 + 124 + 1024);
             win32::write_le32(b, 2, static_cast<std::uint32_t>(b.size()));
         }),
            { Fault::Header }, std::nullopt },
        { "two planes", changed(good_logo(0), [](Bytes& b) { b[26] = 2; }), { Fault::Header }, std::nullopt },
        { "a colour table of 16 entries",
            vcl::testing::build_indexed_bitmap(logo_layout(),
                std::vector<vcl::testing::Colour>(16, vcl::testing::Colour { 9, 9, 9 }),
                [](int x, int) { return static_cast<std::uint8_t>(x % 16); }),
            { Fault::ColourTable }, std::nullopt },
        // ImageMagick's 8-bit bitmaps: 256, whose first byte is 0.
        { "a cycle field of 256", changed(good_logo(0), [](Bytes& b) { win32::write_le32(b, 50, 256); }), {},
            std::nullopt },
        { "a cycle field of 300, whose first byte is 44", changed(good_logo(0), [](Bytes& b) { win32::write_le32(b, 50, 300); }),
            {}, std::nullopt, true },
        { "a cycle field of 65536", changed(good_logo(0), [](Bytes& b) { win32::write_le32(b, 50, 65536); }), {},
            std::nullopt, true },
        { "a gap before the pixel data", changed(good_logo(0), [](Bytes& b) {
             // The headers and the 256-entry table end at 14 + 40 + 1024 = 1078. Two bytes put in
             // there, with the pixel offset moved to 1080, leave the pixel data complete but no
             // longer directly after the table.
             b.insert(b.begin() + 1078, 2, 0);
             win32::write_le32(b, 10, 1080);
         }),
            { Fault::Header }, std::nullopt },
        { "the last row cut short", changed(good_logo(236), [](Bytes& b) { b.resize(b.size() - 100); }),
            { Fault::Truncated }, 236u },
        { "cut inside the info header", changed(good_logo(0), [](Bytes& b) { b.resize(30); }),
            { Fault::Truncated }, std::nullopt },
        { "a PNG file", Bytes { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13 }, { Fault::NotBitmap },
            std::nullopt },
        { "a text file", Bytes { 'h', 'e', 'l', 'l', 'o', '\n' }, { Fault::NotBitmap }, std::nullopt },
        { "an empty file", Bytes {}, { Fault::NotBitmap }, std::nullopt },
        { "BM and nothing more", Bytes { 'B', 'M' }, { Fault::Truncated }, std::nullopt },
        { "BM and a few bytes", Bytes { 'B', 'M', 0x36, 0x04, 0, 0, 0, 0 }, { Fault::Truncated }, std::nullopt },
        { "an unknown info header", changed(good_logo(0), [](Bytes& b) { win32::write_le32(b, 14, 20); }),
            { Fault::NotBitmap }, std::nullopt },
    };
    // Each file goes through the same five comparisons. A case with an unknown cycle expects no
    // fault, so good() must hold there, together with exactly one warning. The field value 256
    // expects neither a cycle nor a warning, while 65536, whose first byte is 0 as well, expects
    // the warning.
    for (CheckCase const& c : cases) {
        SCOPED_TRACE(c.name);
        CheckResult const result = check_logo(c.file);
        // A set, so two problems of the same fault count once; the number of problems is not
        // tested here, only their kinds.
        std::set<Fault> found;
        for (Problem const& problem : result.problems) {
            found.insert(problem.fault);
            EXPECT_FALSE(problem.message.empty());
        }
        EXPECT_EQ(names(found), names(c.faults));
        EXPECT_EQ(result.good(), c.faults.empty());
        EXPECT_EQ(result.cycle_first, c.cycle_first);
        EXPECT_EQ(result.cycle_unknown, c.cycle_unknown);
        EXPECT_EQ(result.warnings.size(), c.cycle_unknown ? 1u : 0u);
    }
}

// Shows that the check does not stop at the first fault: a wrong size must not hide a wrong depth.
// The size and depth read from the header must be handed back even though they are wrong for a
// logo.
TEST(LogoCheck, GivesEveryFaultOfAFileWithSeveral)
{
    auto layout = logo_layout();
    layout.width = 640;
    layout.height = 480;
    layout.bit_count = 24;
    CheckResult const result = check_logo(built(layout));
    std::set<Fault> found;
    for (Problem const& problem : result.problems)
        found.insert(problem.fault);
    EXPECT_EQ(names(found), names({ Fault::Size, Fault::Depth }));
    EXPECT_EQ(result.width, 640);
    EXPECT_EQ(result.height, 480);
    EXPECT_EQ(result.bit_count, 24);
}

// What a file is told, in the words the companion's make uses too: the
// header of OS/2, a picture held in a bitmap (no depth of its own), a
// damaged run-length stream, any bitmap whose rows run past its end, and a
// file whose header fields cannot be read, of which the cycle cannot be
// told.
TEST(LogoCheck, NamesEachFaultInItsOwnWords)
{
    auto layout = logo_layout();
    layout.encoding = vcl::testing::Encoding::RunLength;
    Bytes const run_length = built(layout);
    // Swaps the pixel data of a sound run-length file for the given bytes. The pixel offset is
    // read from the header's three low bytes, enough for an offset below 16 MiB; cutting the file
    // there drops the old stream and keeps the headers and table. The size fields in the header
    // keep their old values.
    auto with_stream = [&](Bytes stream) {
        Bytes file = run_length;
        std::uint32_t const offset = std::uint32_t { file[10] } | std::uint32_t { file[11] } << 8 | std::uint32_t { file[12] } << 16;
        file.resize(offset);
        file.insert(file.end(), stream.begin(), stream.end());
        return file;
    };
    auto wide = logo_layout();
    wide.width = 640;
    wide.bit_count = 24;
    struct Words {
        char const* name;
        Bytes file;
        Fault fault;
        // The last message found for the fault is compared, so an empty string here asserts that
        // the check reports no such problem.
        std::string message; // "" for no problem of that kind
        bool fields_unread = false;
    };
    std::vector<Words> const cases = {
        { "the 64-byte OS/2 header", changed(good_logo(0), [](Bytes& b) {
             // The 64-byte header is 64 - 40 = 24 bytes longer, so 24 bytes go in at 54 and the
             // pixels move to 14 + 64 + 1024 = 1102.
             win32::write_le32(b, 14, 64);
             b.insert(b.begin() + 54, 24, 0);
             win32::write_le32(b, 10, 14 + 64 + 1024);
         }),
            Fault::Header, "an info header of 64 bytes (the OS/2 2.x header), not 40" },
        { "a JPEG held in a bitmap", changed(good_logo(0), [](Bytes& b) {
             // In a bitmap header, compression 4 means that the pixel data is a JPEG, and the bit
             // count is then 0. That 0 must not be reported as a wrong depth; the next case checks
             // that the compression is reported instead.
             b[28] = 0;
             win32::write_le32(b, 30, 4);
         }),
            Fault::Depth, "" },
        { "a JPEG held in a bitmap, its compression", changed(good_logo(0), [](Bytes& b) {
             b[28] = 0;
             win32::write_le32(b, 30, 4);
         }),
            Fault::Compression, "JPEG compression, not uncompressed" },
        { "an RLE8 logo of one run and no end", with_stream({ 5, 1 }), Fault::Pixels,
            "the run-length pixel data is damaged: the run-length data stops after 0 of its 400 rows, with no "
            "end-of-bitmap mark" },
        { "an RLE8 logo with a move past its top", with_stream({ 0, 2, 0, 200, 0, 2, 0, 200, 0, 1 }), Fault::Pixels,
            "the run-length pixel data is damaged: a move of 0 right and 200 up from column 1 of row 201 goes past "
            "the bitmap's edge at byte 4 of the run-length data" },
        { "a sound RLE8 logo", run_length, Fault::Pixels, "" },
        { "a 640 x 400 bitmap cut short", changed(built(wide), [](Bytes& b) { b.resize(b.size() - 1000); }),
            Fault::Truncated, "the pixel data stops 1000 bytes short" },
        { "a PNG file", Bytes { 0x89, 'P', 'N', 'G' }, Fault::NotBitmap,
            "not a Windows bitmap file (it does not start with \"BM\")", true },
    };
    for (Words const& c : cases) {
        SCOPED_TRACE(c.name);
        CheckResult const result = check_logo(c.file);
        // Stays empty when no problem has the fault asked for. Other faults of the same file are
        // passed over, so a case need not list them.
        std::string found;
        for (Problem const& problem : result.problems)
            if (problem.fault == c.fault)
                found = problem.message;
        EXPECT_EQ(found, c.message);
        EXPECT_EQ(result.fields_unread, c.fields_unread);
    }
}

// The check of a file's start and length says what the check of the whole
// file says, for a file longer than the start, one cut short, and a
// run-length one, which it needs whole.
TEST(LogoCheck, TheStartOfAFileAndItsLengthTellWhatTheWholeTells)
{
    auto big = logo_layout();
    // 2000 pixels of 3 bytes make rows of 6000 bytes, so 1500 rows hold 9,000,000 bytes of pixel
    // data.
    big.width = 2000;
    big.height = 1500;
    big.bit_count = 24;
    auto run_length = logo_layout();
    run_length.encoding = vcl::testing::Encoding::RunLength;
    Bytes const cut_logo = changed(good_logo(236), [](Bytes& b) { b.resize(b.size() - 100); });
    for (Bytes const& file : { good_logo(236), built(big), changed(built(big), [](Bytes& b) { b.resize(b.size() / 2); }),
             cut_logo, built(run_length) }) {
        Bytes head = file;
        // The file itself is asked whether its start is enough. The minimum matters for short
        // files: resize to a greater length would pad the head with zeros that the file does not
        // hold.
        if (!check_needs_whole_file(head))
            head.resize(std::min(head.size(), check_head_size()));
        CheckResult const whole = check_logo(file);
        // The true length goes in beside the head; without it a whole file could not be told from
        // one cut short after the head.
        CheckResult const from_head = check_logo_head(head, file.size());
        EXPECT_EQ(from_head.problems, whole.problems);
        EXPECT_EQ(from_head.cycle_first, whole.cycle_first);
    }
    // Pins the two answers themselves, since the loop above would also pass if the check asked for
    // the whole of each file.
    EXPECT_TRUE(check_needs_whole_file(built(run_length)));
    EXPECT_FALSE(check_needs_whole_file(built(big)));
}

// One of a thing is said in the singular.
TEST(LogoCheck, SaysOneThingInTheSingular)
{
    // Each message is compared in full, so a change of wording in the check must be made here too.
    // The two-colour table stands beside the one-colour table to show that the plural is kept from
    // 2 on.
    struct Case {
        char const* name;
        Bytes file;
        char const* message;
    };
    Case const cases[] = {
        { "a table of one colour",
            vcl::testing::build_indexed_bitmap(logo_layout(), { vcl::testing::Colour { 9, 9, 9 } },
                [](int, int) { return std::uint8_t { 0 }; }),
            "1 colour in the table, not 256" },
        { "a table of two colours",
            vcl::testing::build_indexed_bitmap(logo_layout(), { { 9, 9, 9 }, { 1, 2, 3 } },
                [](int, int) { return std::uint8_t { 0 }; }),
            "2 colours in the table, not 256" },
        { "a byte short", changed(good_logo(0), [](Bytes& b) { b.pop_back(); }), "the pixel data stops 1 byte short" },
        { "a bit a pixel", changed(good_logo(0), [](Bytes& b) { b[28] = 1; }), "1 bit a pixel, not 8" },
        { "BM alone", Bytes { 'B', 'M' }, "the file stops after 2 bytes, inside its headers" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> messages;
        for (Problem const& problem : check_logo(c.file).problems)
            messages.push_back(problem.message);
        // The message may stand anywhere among the problems, as a file such as the one of one bit
        // a pixel can have others. On failure the first message is printed to show what was said
        // instead.
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end())
            << (messages.empty() ? "no problem" : messages.front());
    }
}

}
