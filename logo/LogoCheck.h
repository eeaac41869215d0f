// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - whether the boot screen can show a file as a logo, each
// reason when it cannot, and which palette entries cycle.
//
// A good logo is a Windows bitmap file with the 40-byte info header,
// 320 x 400 pixels stored bottom row first, one plane, 8 bits a pixel,
// uncompressed, a full table of 256 colours with the pixels right behind
// it, all of the pixel data there, and pixels the program's decoder draws.
// The "important colours" field (byte 50) names the first entry of the
// range that cycles up to entry 255; 0 means nothing moves, and so does 256,
// which ImageMagick writes in every 8-bit bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace logo {

// What is wrong, by kind; the kinds are named in the output for scripts.
enum class Fault {
    Unreadable, // the file could not be read
    NotBitmap,  // not a Windows bitmap file at all
    Header,
    Size,
    Depth,
    Compression,
    ColourTable, // not 256 colours
    Truncated,
    Pixels, // the decoder cannot draw the pixel data
};

struct Problem {
    Fault fault;
    std::string message;
    friend bool operator==(Problem const&, Problem const&) = default;
};

struct CheckResult {
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<int> bit_count;
    // The first entry that cycles, when any do; the range runs to 255.
    std::optional<std::uint32_t> cycle_first;
    // Whether the file leaves it open which entries cycle: an important-
    // colours field past 256, whose first byte and whole word say
    // different things.
    bool cycle_unknown = false;
    // Whether the header's fields could not be read at all (the file is
    // unreadable, not a bitmap, or stops inside its headers), so that which
    // entries cycle cannot be told either.
    bool fields_unread = false;
    std::vector<Problem> problems;
    // What a good logo may still get wrong, in words for the user.
    std::vector<std::string> warnings;

    bool good() const { return problems.empty(); }
};

CheckResult check_logo(std::span<std::uint8_t const> file);
// The same for a file given as its 14-byte file header and the rest, as the
// picture object holds a bitmap.
CheckResult check_logo(std::span<std::uint8_t const> file_header, std::span<std::uint8_t const> rest);

// The most of a file's start that check_logo looks at, but for a
// run-length bitmap, whose stream it reads whole: a file that is longer is
// checked from its start and its length alone.
std::size_t check_head_size();
// Whether check_logo_head needs all of the file whose start is `head`
// (its first check_head_size() bytes, or fewer when that is all): a
// run-length bitmap.
bool check_needs_whole_file(std::span<std::uint8_t const> head);
// check_logo of a file of `file_size` bytes given by its start: its first
// check_head_size() bytes at least, or all of it when check_needs_whole_file
// says so.
CheckResult check_logo_head(std::span<std::uint8_t const> head, std::uint64_t file_size);

// A result for a file that could not be read.
CheckResult unreadable(std::string const& reason);

// "not-bitmap", "header", "size" and so on.
char const* fault_name(Fault fault);

}
