// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rtl/TextFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/Failure.h"
#include "platform/win32/Windows.h"

#include <utility>

namespace rtl {

namespace {

// The run-time library's own codes, for misuse that never reaches the system.
constexpr unsigned FileNotOpenForInput = 104;
constexpr unsigned FileNotOpenForOutput = 105;
// MessageFor has no text for 103, 104 or 105, so these show as "I/O error 103" and so on, while
// 101 reads "Disk full".
constexpr unsigned FileNotOpen = 103;
constexpr unsigned DiskFull = 101;

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char EndOfText = 26;

constexpr DWORD ReadChunk = 4096;

}

TextFile::TextFile(std::string file_name)
    : m_file_name(std::move(file_name))
{
}

TextFile::~TextFile()
{
    // A failed close is ignored here, since raising from a destructor would end the program.
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}

void TextFile::Reset()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        Close();
    m_handle = CreateFileA(m_file_name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        throw EInOutError(GetLastError(), win32::last_failure().sentence);
    // Set only once the file is open: after a failed open the mode is still Closed, and ReadLn
    // raises FileNotOpen.
    m_mode = Mode::Input;
    // Bytes left from an earlier pass would otherwise be read before the file's own beginning.
    m_buffer.clear();
    m_position = 0;
    m_at_end = false;
}

void TextFile::Rewrite()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        Close();
    m_handle = CreateFileA(m_file_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        throw EInOutError(GetLastError(), win32::last_failure().sentence);
    m_mode = Mode::Output;
}

// Looks at the next byte without consuming it, which is left to advance(), and refills the buffer
// once it is used up.
int TextFile::peek()
{
    if (m_position == m_buffer.size() && !m_at_end) {
        m_buffer.resize(ReadChunk);
        DWORD read = 0;
        if (!ReadFile(m_handle, m_buffer.data(), ReadChunk, &read, nullptr)) {
            win32::Failure const failure = win32::last_failure();
            // The buffer was just enlarged to 4096 zero bytes; left in place, they would be read
            // as text by the next call.
            m_buffer.clear();
            m_position = 0;
            throw EInOutError(failure.code, failure.sentence);
        }
        m_buffer.resize(read);
        m_position = 0;
        // Once set, no more reads are made until Reset clears it.
        m_at_end = read == 0;
    }
    if (m_position == m_buffer.size())
        return -1;
    // Through unsigned char, byte 255 stays 255; as a signed char it would be -1 and pass for the
    // end of the file.
    return static_cast<unsigned char>(m_buffer[m_position]);
}

void TextFile::ReadLn(std::string& line)
{
    require_mode(Mode::Input);
    line.clear();
    for (;;) {
        int byte = peek();
        // Ctrl-Z is not consumed, so each later call stops at it again and gives an empty line.
        // Text collected before it stays in the line.
        if (byte == -1 || byte == EndOfText)
            return;
        advance();
        if (byte == CarriageReturn) {
            // peek refills the buffer when the CR was its last byte, so a CR LF split between two
            // chunks still counts as one line end. From "ab", CR, LF, "cd" the calls give "ab",
            // then "cd".
            if (peek() == LineFeed)
                advance();
            return;
        }
        line.push_back(static_cast<char>(byte));
    }
}

void TextFile::WriteLn(std::string const& line)
{
    require_mode(Mode::Output);
    std::string bytes = line;
    bytes += "\r\n";
    DWORD written = 0;
    if (!WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        throw EInOutError(GetLastError(), win32::last_failure().sentence);
    // The call succeeded but took only part of the line, which is reported as a full disk.
    if (written != bytes.size())
        throw EInOutError(DiskFull);
}

void TextFile::Close()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        throw EInOutError(FileNotOpen);
    // Handle and mode are reset before the close is tried, so that a failure leaves the object
    // closed and the destructor does not close the same handle again.
    HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
    m_mode = Mode::Closed;
    if (!CloseHandle(handle))
        throw EInOutError(GetLastError(), win32::last_failure().sentence);
}

void TextFile::require_mode(Mode mode) const
{
    if (m_mode == mode)
        return;
    if (m_mode == Mode::Closed)
        throw EInOutError(FileNotOpen);
    // ReadLn after Rewrite gives 104, and WriteLn after Reset gives 105.
    throw EInOutError(mode == Mode::Input ? FileNotOpenForInput : FileNotOpenForOutput);
}

}
