// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NotALogo.h"

#include <algorithm>

namespace store {

namespace {

// Puts the findings of a logo check into words for the user. Two questions are built, each of
// three paragraphs: what the file is, what a logo must be, and what can be done. One is for a
// bitmap with faults, the other for a picture of another kind, whose reasons are turned from lines
// into one sentence. Nothing is read, asked or written here; the caller gets text.
bool has(logo::CheckResult const& result, logo::Fault fault)
{
    return std::any_of(result.problems.begin(), result.problems.end(),
        [fault](logo::Problem const& problem) { return problem.fault == fault; });
}

// "in 256 colours", "in millions of colours (24-bit)".
std::string colours_of(int bit_count)
{
    switch (bit_count) {
    case 1:
        return "in 2 colours";
    case 4:
        return "in 16 colours";
    case 8:
        return "in 256 colours";
    case 16:
        return "in thousands of colours (16-bit)";
    case 24:
        return "in millions of colours (24-bit)";
    case 32:
        return "in millions of colours (32-bit)";
    default:
        // A depth without words of its own is still named by number: 2 gives "of 2 bits a pixel".
        return "of " + std::to_string(bit_count) + " bits a pixel";
    }
}

}

std::vector<std::string> not_a_logo_question(std::string const& file_name, logo::CheckResult const& result)
{
    using logo::Fault;
    // What the file is: its size and colours, then whatever else is wrong.
    std::string what = "\"" + file_name + "\" is a bitmap";
    // The check may not have learned the size or the depth; what is unknown is left out, so that a
    // file with only its depth known reads "is a bitmap in 256 colours".
    if (result.width && result.height)
        what += " of " + std::to_string(*result.width) + " x " + std::to_string(*result.height) + " pixels";
    if (result.bit_count)
        what += " " + colours_of(*result.bit_count);
    // Tested by fault, not taken from the list of problems, so each phrase comes at most once and
    // in this order.
    std::vector<std::string> also;
    if (has(result, Fault::ColourTable))
        also.emplace_back("with fewer colours in its colour table than 256");
    if (has(result, Fault::Compression))
        also.emplace_back("stored compressed");
    if (has(result, Fault::Header))
        also.emplace_back("in a form of bitmap file the boot screen does not read");
    if (has(result, Fault::Truncated))
        also.emplace_back("cut short");
    if (has(result, Fault::Pixels))
        also.emplace_back("whose pixels cannot all be read");
    // A first phrase follows a comma even when it is also the last; two give ", stored compressed
    // and cut short", and with three the middle one takes a comma too.
    for (std::size_t i = 0; i < also.size(); ++i)
        what += (i == 0 ? ", " : i + 1 == also.size() ? " and " : ", ") + also[i];
    what += ". The boot screen cannot show it as a logo.";

    return {
        what,
        "A logo must be a bitmap of exactly 320 x 400 pixels in 256 colours, uncompressed; the boot screen "
        "stretches it over the whole screen.",
        "Make a logo of the picture? All of it is fitted to the screen, keeping its shape, in 256 colours, and "
        "written over the logos you marked. Or write the file as it is, which the boot screen will not show as "
        "it should; or cancel, and nothing is written.",
    };
}

std::string why_not_drawable(logo::CheckResult const& result)
{
    using logo::Fault;
    std::string why;
    auto add = [&](logo::Problem const& problem) { why += (why.empty() ? "" : "\n") + problem.message; };
    // Faults that leave the picture drawable, such as a short colour table, are passed over here:
    // with that and a truncated file, only the truncation is told.
    for (logo::Problem const& problem : result.problems)
        if (problem.fault == Fault::NotBitmap || problem.fault == Fault::Truncated || problem.fault == Fault::Pixels
            || problem.fault == Fault::Unreadable)
            add(problem);
    // Without a fault that stops the drawing, all problems are told; the text is empty only when
    // no problem brings a message.
    if (why.empty())
        for (logo::Problem const& problem : result.problems)
            add(problem);
    return why;
}

std::vector<std::string> picture_question(std::string const& file_name, std::string const& why, std::string const& kind,
    int width, int height)
{
    std::string reasons = why;
    // The reasons stand inside one sentence, so "a\nb" becomes "a; b". The search goes on from the
    // replaced place, which no longer holds a line break, and so the loop ends.
    for (std::size_t at = reasons.find('\n'); at != std::string::npos; at = reasons.find('\n', at))
        reasons.replace(at, 1, "; ");
    return {
        "\"" + file_name + "\" is not a bitmap that can be shown: " + reasons + ". It is " + kind + " of "
            + std::to_string(width) + " x " + std::to_string(height) + " pixels, which can be made into a logo.",
        "A logo must be a bitmap of exactly 320 x 400 pixels in 256 colours, uncompressed; the boot screen "
        "stretches it over the whole screen.",
        "Make a logo of the picture? All of it is fitted to the screen, keeping its shape, in 256 colours, and "
        "written over the logos you marked. Or cancel, and nothing is written.",
    };
}

}
