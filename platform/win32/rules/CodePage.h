// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the system code page, Windows-1252, and the host's UTF-8.
//
// Names cross between the program and the host here, both ways: a Windows
// name becomes a host name before any system call, and a host name becomes a
// Windows name when a folder is listed or the current directory is named.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Every byte has a character, as MultiByteToWideChar gives it: the five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the
// control characters of the same value.
std::string utf8_from_code_page(std::string_view ansi);

// A character the code page cannot spell, or a byte that is not UTF-8,
// becomes '?', as WideCharToMultiByte makes it.
std::string code_page_from_utf8(std::string_view utf8);

// The character a code-page byte stands for.
char32_t character_of_code_page_byte(unsigned char byte);

}
