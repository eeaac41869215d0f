// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - reading and writing files through handles.
#include "platform/win32/Windows.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using win32::TempDrives;
using win32::tests::Outcome;
using win32::tests::Untouched;

// These tests drive the file calls through c: and then look at the host file behind it, so that a
// wrong result cannot hide behind a matching mistake in the layer's own reads. They open files
// through this helper, which fixes the share mode and leaves out security attributes and a
// template. Where an error code matters, the last error is first set to a marker and then paired
// with the return value in an Outcome. The later tests put FIFOs, a socket and a device where a
// file is expected, and one swaps the file during the open by replacing a system call.
HANDLE open_file(LPCSTR name, DWORD access, DWORD disposition, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition, attributes, nullptr);
}

TEST(Handles, WriteThenReadBack)
{
    TempDrives drives;
    // Line ends and a closing 0x1A are the bytes a text-mode layer would convert or take for the
    // end of the file. The text is 26 bytes long, so the 16-byte buffer below takes a read of 16,
    // one of 10 and one of 0.
    std::string const text = "first line\r\nsecond line\r\n\x1A";
    HANDLE const out = open_file("c:\\Record.dat", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    EXPECT_EQ(written, text.size());
    EXPECT_TRUE(CloseHandle(out));
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "Record.dat")), text);

    // The name is spelt in another case than the one it was created with, so the lookup has to
    // match without regard to case.
    HANDLE const in = open_file("C:\\RECORD.DAT", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(in, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    // Starts at a value the size cannot have, so that a zero afterwards proves the call wrote the
    // high half.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(in, &high), text.size());
    EXPECT_EQ(high, 0u);
    std::array<char, 16> buffer {};
    std::string back;
    DWORD got = 0;
    while (ReadFile(in, buffer.data(), buffer.size(), &got, nullptr) && got > 0)
        back.append(buffer.data(), got);
    EXPECT_EQ(back, text);
    EXPECT_EQ(got, 0u) << "a read at the end of the file succeeds with nothing";
    EXPECT_TRUE(CloseHandle(in));
}

TEST(Handles, EachHandleOnlyDoesWhatItWasOpenedFor)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "data.bin"), "DATA");
    HANDLE const reader = open_file("c:\\data.bin", GENERIC_READ, OPEN_EXISTING);
    // Opened while the reader is still open. The layer is expected to grant this although the
    // reader's share mode names only reading.
    HANDLE const writer = open_file("c:\\data.bin", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    HANDLE const made_up = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7777));

    std::array<char, 4> buffer {};
    DWORD count = 0;
    auto run = [](BOOL ret) { return Outcome { static_cast<DWORD>(ret), GetLastError() }; };
    struct Case {
        char const* call;
        Outcome got;
        Outcome expected;
    };
    SetLastError(Untouched);
    // The calls run in the order written, as a braced list guarantees, and the two closes of the
    // reader rely on it. A successful CloseHandle leaves the last error alone, so its row expects
    // the ERROR_INVALID_HANDLE of the call before. GetFileSize does not go through run because it
    // reports failure as INVALID_FILE_SIZE and not as FALSE.
    std::vector<Case> const cases = {
        { "WriteFile on a reading handle", run(WriteFile(reader, "x", 1, &count, nullptr)), { FALSE, ERROR_ACCESS_DENIED } },
        { "ReadFile on a writing handle", run(ReadFile(writer, buffer.data(), 4, &count, nullptr)), { FALSE, ERROR_ACCESS_DENIED } },
        { "ReadFile on a made-up handle", run(ReadFile(made_up, buffer.data(), 4, &count, nullptr)), { FALSE, ERROR_INVALID_HANDLE } },
        { "GetFileSize on a made-up handle", { GetFileSize(made_up, nullptr), GetLastError() }, { INVALID_FILE_SIZE, ERROR_INVALID_HANDLE } },
        { "CloseHandle", run(CloseHandle(reader)), { TRUE, ERROR_INVALID_HANDLE } },
        { "CloseHandle again", run(CloseHandle(reader)), { FALSE, ERROR_INVALID_HANDLE } },
        { "CloseHandle of the writer", run(CloseHandle(writer)), { TRUE, ERROR_INVALID_HANDLE } },
        { "CloseHandle of INVALID_HANDLE_VALUE", run(CloseHandle(INVALID_HANDLE_VALUE)), { FALSE, ERROR_INVALID_HANDLE } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.call;
    // The refused write left nothing behind, and opening an existing file for writing did not
    // truncate it.
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "data.bin")), "DATA");
}

// FILE_ATTRIBUTE_READONLY on a new file makes it read-only, and from then on
// it is refused for writing, to root as to anyone.
TEST(Handles, ReadOnlyFilesRefuseWriting)
{
    TempDrives drives;
    HANDLE const file = open_file("c:\\ro.txt", GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "RO", 2, &written, nullptr)) << "the handle that made it may write";
    CloseHandle(file);
    EXPECT_EQ(GetFileAttributesA("c:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);

    // These are the dispositions that accept an existing file; CREATE_NEW would fail merely
    // because the name is taken. CREATE_ALWAYS and TRUNCATE_EXISTING would also empty the file, so
    // the content check after the loop shows that the refusal came before any truncation.
    for (DWORD const disposition : { OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING }) {
        SetLastError(Untouched);
        HANDLE const again = open_file("c:\\ro.txt", GENERIC_READ | GENERIC_WRITE, disposition);
        EXPECT_EQ(again, INVALID_HANDLE_VALUE) << "disposition " << disposition;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "disposition " << disposition;
        if (again != INVALID_HANDLE_VALUE)
            CloseHandle(again);
    }
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "ro.txt")), "RO");
}

// A FIFO, socket or device under a name is refused at once, as a file the
// program may not open, whatever the call does with it: opening one could
// otherwise wait for a writer or reader for ever. The alarm turns a call
// that blocks into a failed test rather than a hung one.
TEST(Handles, FifosSocketsAndDevicesAreRefusedWithoutWaiting)
{
    TempDrives drives;
    auto const host = [&](char const* name) { return drives.host_path('c', name); };
    ASSERT_EQ(::mkfifo(host("pipe.bmp").c_str(), 0600), 0);
    int const listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string const socket_path = host("sock.bmp");
    // The path has to be strictly shorter than the array, because the zero that ends it is one the
    // initialisation left there. Binding then creates the socket file under that name.
    ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr const*>(&address), sizeof(address)), 0);
    // Reached through a link, so the layer has to judge what the link leads to. Reads from this
    // device never come to an end, and a copy that started would not finish.
    ASSERT_EQ(::symlink("/dev/zero", host("device.bmp").c_str()), 0);
    TempDrives::write_file(host("plain.bmp"), "PLAIN");

    struct Case {
        char const* call;
        std::function<BOOL(char const* name)> run;
    };
    // Turns a handle into the BOOL that the copy calls return, so all five cases can share one
    // check. A handle that was opened against expectation is closed again.
    auto const opened = [](HANDLE handle) {
        if (handle == INVALID_HANDLE_VALUE)
            return FALSE;
        CloseHandle(handle);
        return TRUE;
    };
    // Both copies pass FALSE for failing on an existing target, so a name already in use cannot be
    // the reason for the refusal.
    Case const cases[] = {
        { "open for reading", [&](char const* name) { return opened(open_file(name, GENERIC_READ, OPEN_EXISTING)); } },
        { "open for writing", [&](char const* name) { return opened(open_file(name, GENERIC_WRITE, OPEN_EXISTING)); } },
        { "create over it", [&](char const* name) { return opened(open_file(name, GENERIC_WRITE, CREATE_ALWAYS)); } },
        { "copy from it", [](char const* name) { return CopyFileA(name, "c:\\copy.bmp", FALSE); } },
        { "copy over it", [](char const* name) { return CopyFileA("c:\\plain.bmp", name, FALSE); } },
    };
    ::alarm(20);
    for (char const* name : { "c:\\pipe.bmp", "c:\\SOCK.BMP", "c:\\device.bmp" }) {
        for (Case const& c : cases) {
            // Set again before each call, since every case expects the same code and one left by
            // the case before would pass for a new one.
            SetLastError(Untouched);
            Outcome const got = win32::tests::outcome(c.run(name));
            EXPECT_EQ(got, (Outcome { FALSE, ERROR_ACCESS_DENIED })) << c.call << " " << name;
        }
    }
    ::alarm(0);
    ::close(listener);
    // A refused copy must not leave an empty target, nor change the file it was to copy from.
    EXPECT_FALSE(TempDrives::exists(host("copy.bmp")));
    EXPECT_EQ(TempDrives::read_file(host("plain.bmp")), "PLAIN");
}

// A regular file that becomes a FIFO between the lookup and the open is
// refused too, without waiting in the open.
TEST(Handles, AFifoPutInAFilesPlaceAfterTheLookupIsRefused)
{
    TempDrives drives;
    std::string const host = drives.host_path('c', "swap.bmp");
    TempDrives::write_file(host, "FILE");
    win32::ScopedSysCalls calls;
    // The capture takes the former function before the assignment replaces it; looking it up
    // inside the body would make the replacement call itself.
    calls->open = [&host, real = calls->open](char const* path, int flags, mode_t mode) {
        // Only an open of this very path triggers the swap. By then the lookup has seen a regular
        // file, so a check made before the open is not enough to pass, and an open for reading
        // that waits would hang on a FIFO with no writer.
        if (host == path) {
            ::unlink(path);
            ::mkfifo(path, 0600);
        }
        return real(path, flags, mode);
    };
    ::alarm(20);
    struct Case {
        char const* call;
        std::function<BOOL()> run;
    };
    Case const cases[] = {
        { "open", [] {
             HANDLE const handle = open_file("c:\\swap.bmp", GENERIC_READ, OPEN_EXISTING);
             if (handle != INVALID_HANDLE_VALUE)
                 CloseHandle(handle);
             return handle != INVALID_HANDLE_VALUE;
         } },
        { "copy", [] { return CopyFileA("c:\\swap.bmp", "c:\\copy.bmp", FALSE); } },
    };
    // The case before leaves a FIFO under the name. It is removed first, because opening it to
    // write the content would wait for a reader.
    for (Case const& c : cases) {
        ::unlink(host.c_str());
        TempDrives::write_file(host, "FILE");
        SetLastError(Untouched);
        Outcome const got = win32::tests::outcome(c.run());
        EXPECT_EQ(got, (Outcome { FALSE, ERROR_ACCESS_DENIED })) << c.call;
    }
    ::alarm(0);
    // The copy was refused after its source had passed the lookup, and still no target may have
    // been made.
    EXPECT_FALSE(TempDrives::exists(drives.host_path('c', "copy.bmp")));
}

}
