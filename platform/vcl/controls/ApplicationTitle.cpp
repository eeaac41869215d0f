// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the application's title, from the executable's file name.
#include "platform/vcl/controls/ApplicationTitle.h"

#include "platform/win32/rules/CodePage.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace vcl {

namespace {

// The lower case of a Windows-1252 byte, as the system lowers it: ASCII,
// the Latin-1 capitals (but not the multiplication sign) and the four
// capitals of the 0x80 row.
char lower_case_of(char byte)
{
    auto const code = static_cast<unsigned char>(byte);
    if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7))
        return static_cast<char>(code + 0x20);
    switch (code) {
    case 0x8A: // Š
    case 0x8C: // Œ
    case 0x8E: // Ž
        return static_cast<char>(code + 0x10);
    case 0x9F: // Ÿ
        return static_cast<char>(0xFF);
    default:
        return byte;
    }
}

}

std::string application_title(std::string const& executable_name)
{
    auto const last_separator = executable_name.rfind('\\');
    std::string title = last_separator == std::string::npos ? executable_name : executable_name.substr(last_separator + 1);
    title = title.substr(0, title.find('.'));
    if (title.size() > 1)
        std::transform(title.begin() + 1, title.end(), title.begin() + 1, lower_case_of);
    return title;
}

std::string executable_name()
{
    char buffer[PATH_MAX];
    ssize_t const length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0)
        return {};
    std::string name(buffer, static_cast<std::size_t>(length));
    std::replace(name.begin(), name.end(), '/', '\\');
    return win32::code_page_from_utf8(name);
}

}
