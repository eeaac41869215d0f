// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - text files, as the home record is read and written.
//
// A line ends at the first CR (13) or Ctrl-Z (26), or at the end of the
// file; LF (10) is an ordinary byte of the line, and a line has no length
// limit. Lines are written followed by CR LF. Each call is checked: a failure
// raises EInOutError with the system's error code. The file is closed when
// the object goes, whether or not Close was called.
#pragma once

#include "platform/win32/Types.h"

#include <string>
#include <vector>

namespace rtl {

class TextFile {
public:
    explicit TextFile(std::string file_name);
    ~TextFile();
    TextFile(TextFile const&) = delete;
    TextFile& operator=(TextFile const&) = delete;

    // Opens the file for reading.
    void Reset();
    // Creates the file, or truncates it, for writing.
    void Rewrite();
    // Reads the rest of the current line into `line`, replacing what it
    // held, and skips past the line end (CR, and an LF right after it). At
    // the end of the file the line is empty.
    void ReadLn(std::string& line);
    // Writes `line` and CR LF.
    void WriteLn(std::string const& line);
    void Close();

private:
    enum class Mode { Closed, Input, Output };

    // The next byte of the file, or -1 at its end.
    int peek();
    void advance() { ++m_position; }
    void require_mode(Mode mode) const;

    std::string m_file_name;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    Mode m_mode = Mode::Closed;
    std::vector<char> m_buffer;
    std::size_t m_position = 0;
    bool m_at_end = false;
};

}
