// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/CheckReport.h"

#include <cstdio>
#include <optional>

namespace companion {

using logo::CheckResult;
using logo::Problem;
using logo::fault_name;

namespace {

// Turns the results of checked files into one string, either lines for a terminal or a JSON array
// put together by hand. report_text and report_json each walk the files in the order given and
// keep no state between calls. The text report takes its wording about cycling colours from
// animation_text, while the JSON report writes the raw fields. File names and messages go into the
// JSON through json_string, which relies on utf8_length to tell good bytes from bad.
std::string animation_text(CheckResult const& result)
{
    // Tested before cycle_first, since an empty cycle_first would otherwise be reported as "no
    // palette animation" when the answer is really not known.
    if (result.cycle_unknown || result.fields_unread)
        return "which palette entries cycle cannot be told";
    if (!result.cycle_first)
        return "no palette animation";
    return "palette entries " + std::to_string(*result.cycle_first) + " to 255 cycle";
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when the
// bytes there are not one (a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate, or past U+10FFFF).
std::size_t utf8_length(std::string const& text, std::size_t at)
{
    // Reads as 0 past the end of the text. As 0 is below the range of a continuation byte, a
    // sequence cut short fails the tests below without a length check of its own.
    auto const byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    unsigned const lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    // C0 and C1 are not accepted as lead bytes, as they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrower second-byte ranges shut out what the lead byte alone cannot: after E0 and
        // F0 overlong forms, after ED the surrogates, after F4 values past U+10FFFF. F4 90 80 80,
        // for example, would be U+110000 and gives 0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

// A JSON string. Text in UTF-8 passes through; a byte that is not part of
// UTF-8 (a file name written in another encoding) becomes U+FFFD, the
// replacement character, so the output stays valid JSON whatever the name.
std::string json_string(std::string const& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        char const c = text[i];
        auto const byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            std::size_t const length = utf8_length(text, i);
            if (length == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
        ++i;
    }
    return out + "\"";
}

// An empty value gives the bare word null, without quotes, so a script can tell it from the number
// 0.
template<typename T>
std::string json_number(std::optional<T> const& value)
{
    return value ? std::to_string(*value) : "null";
}

}

std::string report_text(std::vector<CheckedFile> const& files)
{
    std::string out;
    for (CheckedFile const& file : files) {
        out += file.name + ": " + (file.result.good() ? "good logo; " : "not a logo; ") + animation_text(file.result)
            + "\n";
        for (Problem const& problem : file.result.problems)
            out += std::string("  ") + fault_name(problem.fault) + ": " + problem.message + "\n";
        for (std::string const& warning : file.result.warnings)
            out += "  warning: " + warning + "\n";
    }
    return out;
}

std::string report_json(std::vector<CheckedFile> const& files)
{
    std::string out = "[";
    for (std::size_t i = 0; i < files.size(); ++i) {
        CheckResult const& result = files[i].result;
        // The comma goes before each object but the first, so none is left hanging after the last
        // one, which JSON does not allow.
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"file\": " + json_string(files[i].name);
        out += std::string(", \"good\": ") + (result.good() ? "true" : "false");
        out += ", \"width\": " + json_number(result.width);
        out += ", \"height\": " + json_number(result.height);
        out += ", \"bit_count\": " + json_number(result.bit_count);
        out += ", \"cycle\": ";
        // Looks at cycle_first alone. Without it the value is null, both for a picture with no
        // cycle and for one where that cannot be told.
        out += result.cycle_first ? "{\"first\": " + std::to_string(*result.cycle_first) + ", \"last\": 255}" : "null";
        out += ", \"problems\": [";
        for (std::size_t j = 0; j < result.problems.size(); ++j) {
            out += j == 0 ? "" : ", ";
            out += std::string("{\"fault\": \"") + fault_name(result.problems[j].fault)
                + "\", \"message\": " + json_string(result.problems[j].message) + "}";
        }
        out += "], \"warnings\": [";
        for (std::size_t j = 0; j < result.warnings.size(); ++j)
            out += (j == 0 ? "" : ", ") + json_string(result.warnings[j]);
        out += "]}";
    }
    // An empty list gives "[]" on one line; otherwise the closing bracket gets a line of its own.
    return out + (files.empty() ? "]\n" : "\n]\n");
}

}
