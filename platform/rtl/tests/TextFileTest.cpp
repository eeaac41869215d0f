// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rtl/TextFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Covers the text and code of EInOutError, then TextFile's reading, writing and failures on a
// temporary c: drive. Tests prepare and inspect files by host path through TempDrives, while
// TextFile opens them by their Windows names. Failures are compared by code, which error_code_of
// takes from the raised error, so system codes and the library's own are checked in the same way.
// The full disk is imitated by replacing the write call.
TEST(EInOutErrorTest, MessageByCode)
{
    struct Case {
        unsigned code;
        char const* message;
    };
    Case const cases[] = {
        { 2, "File not found" },
        { 3, "Invalid filename" },
        { 4, "Too many open files" },
        { 5, "File access denied" },
        { 100, "Read beyond end of file" },
        { 101, "Disk full" },
        { 106, "Invalid numeric input" },
        { 183, "I/O error 183" },
        { 112, "I/O error 112" },
    };
    for (auto const& test_case : cases) {
        // 183 and 112 have no text of their own and take the numbered form, even though 112 is the
        // system's code for a full disk and 101 has the text "Disk full".
        rtl::EInOutError error(test_case.code);
        EXPECT_EQ(error.Message(), test_case.message) << "code " << test_case.code;
        EXPECT_EQ(error.ErrorCode(), test_case.code);
    }
}

// The drive is a member, so each test starts with an empty one of its own.
class TextFileTest : public ::testing::Test {
protected:
    std::string host(std::string const& relative) const { return drives.host_path('c', relative); }

    // The code of the EInOutError that `operation` raised, or 0.
    template<typename Operation>
    static unsigned error_code_of(Operation operation)
    {
        // Only EInOutError is turned into a code; an exception of another type escapes and fails
        // the test.
        try {
            operation();
        } catch (rtl::EInOutError const& error) {
            return error.ErrorCode();
        }
        return 0;
    }

    win32::TempDrives drives { 'c' };
};

TEST_F(TextFileTest, ReadsTheFirstLineUpToCarriageReturnOrEndOfText)
{
    struct Case {
        std::string content;
        std::string first_line;
        std::string second_line;
    };
    Case const cases[] = {
        { "C:\\home\r\nnext\r\n", "C:\\home", "next" },
        { "C:\\home", "C:\\home", "" },
        { "", "", "" },
        { "one\rtwo", "one", "two" },
        // LF alone is no line end.
        { "one\ntwo\n", "one\ntwo\n", "" },
        // Ctrl-Z ends the text.
        { "one\x1atwo\r\n", "one", "" },
        { std::string(10000, 'x') + "\r\n", std::string(10000, 'x'), "" },
    };
    for (auto const& test_case : cases) {
        win32::TempDrives::write_file(host("record.dat"), test_case.content);
        // The upper-case name must open the file that was written in lower case.
        rtl::TextFile file("c:\\RECORD.DAT");
        file.Reset();
        // The old text has to vanish even when the line read is empty, which shows that ReadLn
        // replaces and does not append.
        std::string line = "held before";
        file.ReadLn(line);
        EXPECT_EQ(line, test_case.first_line) << testing::PrintToString(test_case.content);
        // After the end of the file or a Ctrl-Z, reading on gives an empty line and no error. The
        // line of 10000 bytes needs three chunks of 4096, so its line end is found only after
        // refills.
        file.ReadLn(line);
        EXPECT_EQ(line, test_case.second_line) << testing::PrintToString(test_case.content);
        file.Close();
    }
}

TEST_F(TextFileTest, WritesLinesEndingInCarriageReturnLineFeed)
{
    // Longer than the 11 bytes written below, so a Rewrite that did not truncate would leave a
    // tail.
    win32::TempDrives::write_file(host("record.dat"), "a much longer old content");
    rtl::TextFile file("c:\\record.dat");
    file.Rewrite();
    file.WriteLn("C:\\home");
    file.WriteLn("");
    file.Close();
    EXPECT_EQ(win32::TempDrives::read_file(host("record.dat")), "C:\\home\r\n\r\n");
}

TEST_F(TextFileTest, FailuresRaiseTheSystemsErrorCode)
{
    win32::TempDrives::write_file(host("locked.dat"), "x");
    win32::TempDrives::make_read_only(host("locked.dat"));
    struct Case {
        char const* name;
        std::function<void()> operation;
        unsigned code;
    };
    Case const cases[] = {
        { "reading a missing file", [] { rtl::TextFile("c:\\nosuch.dat").Reset(); }, 2 },
        { "reading in a missing folder", [] { rtl::TextFile("c:\\nofolder\\x.dat").Reset(); }, 3 },
        { "creating in a missing folder", [] { rtl::TextFile("c:\\nofolder\\x.dat").Rewrite(); }, 3 },
        { "creating over a read-only file", [] { rtl::TextFile("c:\\locked.dat").Rewrite(); }, 5 },
        { "closing a file never opened", [] { rtl::TextFile("c:\\x.dat").Close(); }, 103 },
        { "writing a file opened for reading",
            [] {
                // A read-only file can still be opened for reading, so the error comes from the
                // mode check in WriteLn and not from the system.
                rtl::TextFile file("c:\\locked.dat");
                file.Reset();
                file.WriteLn("x");
            },
            105 },
    };
    for (auto const& test_case : cases)
        EXPECT_EQ(error_code_of(test_case.operation), test_case.code) << test_case.name;
    // Neither the refused Rewrite nor the refused WriteLn may have touched the contents.
    EXPECT_EQ(win32::TempDrives::read_file(host("locked.dat")), "x");
}

TEST_F(TextFileTest, WriteOnAFullDiskRaises)
{
    rtl::TextFile file("c:\\record.dat");
    file.Rewrite();
    // Put in place after Rewrite, so creating the file succeeds and only the line's own write
    // fails.
    win32::ScopedSysCalls calls;
    calls->write = [](int, void const*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    // The write fails outright, so the system's 112 is raised; the library's 101 is kept for a
    // write that succeeds but falls short.
    EXPECT_EQ(error_code_of([&] { file.WriteLn("C:\\home"); }), 112u);
}

}
