// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the layout the message boxes share: the report of an error
// and the box that asks a question, as a Windows 95 message box lays them
// out, in the window font.
#pragma once

#include <string>
#include <vector>

namespace vcl::message_layout {

// In pixels of the layout.
inline constexpr int Margin = 12;
inline constexpr int IconSize = 32;
inline constexpr int TextLeft = Margin + IconSize + Margin;
inline constexpr int ButtonWidth = 75;
inline constexpr int ButtonHeight = 23;

// The width and the line height of text in the window font.
int text_width(std::string const& text);
int text_height();

// The lines of `text`: words put on a line while it stays within `width`,
// a line break starting a new line; none for a text with no word.
std::vector<std::string> wrapped_lines(std::string const& text, int width);

}
