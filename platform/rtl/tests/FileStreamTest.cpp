// SPDX-License-Identifier: GPL-3.0-or-later
// The file stream over the Windows file functions, on a temporary drive.
#include "platform/rtl/FileStream.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

using rtl::FileMode;
using rtl::TFileStream;
using win32::TempDrives;

// Drives the stream through real files on a temporary c: drive and looks at the results from
// outside, by host path. The first two tests cover failed opens and ordinary transfers. The last
// two replace single system calls through ScopedSysCalls, one to imitate a disk that fills up and
// one to count opened and closed descriptors. A replacement calls the real function it took over,
// so the files still behave normally apart from the imitated fault.
TEST(FileStream, OpenFailuresRaiseWithThePathAsPassed)
{
    TempDrives drives { 'c' };
    TempDrives::write_file(drives.host_path('c', "old.dat"), "old");
    TempDrives::write_file(drives.host_path('c', "locked.dat"), "locked");
    TempDrives::make_read_only(drives.host_path('c', "locked.dat"));
    TempDrives::make_folder(drives.host_path('c', "folder"));
    struct Case {
        char const* name;
        char const* path;
        FileMode mode;
        char const* error;
        char const* message;
        DWORD last_error; // 0: any
    };
    Case const cases[] = {
        { "missing file", "c:\\Missing.dat", FileMode::OpenRead, "EFOpenError", "Cannot open file c:\\Missing.dat",
            ERROR_FILE_NOT_FOUND },
        { "missing folder", "c:\\nowhere\\x.dat", FileMode::OpenRead, "EFOpenError",
            "Cannot open file c:\\nowhere\\x.dat", ERROR_PATH_NOT_FOUND },
        { "folder for reading", "c:\\folder", FileMode::OpenRead, "EFOpenError", "Cannot open file c:\\folder", 0 },
        { "create in a missing folder", "c:\\nowhere\\x.dat", FileMode::Create, "EFCreateError",
            "Cannot create file c:\\nowhere\\x.dat", ERROR_PATH_NOT_FOUND },
        { "create over a read-only file", "c:\\locked.dat", FileMode::Create, "EFCreateError",
            "Cannot create file c:\\locked.dat", ERROR_ACCESS_DENIED },
        { "create over a folder", "c:\\folder", FileMode::Create, "EFCreateError", "Cannot create file c:\\folder",
            0 },
        { "create new over an existing file", "c:\\OLD.dat", FileMode::CreateNew, "EFCreateError",
            "Cannot create file c:\\OLD.dat", ERROR_FILE_EXISTS },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A constructor that does not throw leaves this text in place, and the comparison below
        // then shows it.
        std::string error = "no error", message;
        DWORD last_error = 0;
        try {
            TFileStream stream(c.path, c.mode);
        } catch (rtl::Exception const& e) {
            // Taken first in the handler, before other calls have a chance to change the last
            // error. This is how a caller tells an existing name from a missing folder, as the
            // exception carries only the path.
            last_error = GetLastError();
            error = e.ClassName();
            message = e.Message();
        }
        EXPECT_EQ(error, c.error) << message << " last error " << last_error;
        EXPECT_EQ(message, c.message);
        if (c.last_error != 0) {
            EXPECT_EQ(last_error, c.last_error);
        }
    }
    // A refused create must leave the contents alone, both for the read-only file and for the one
    // whose name was already taken under another case.
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "old.dat")), "old");
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "locked.dat")), "locked");
}

TEST(FileStream, WritesReadsAndRaisesOnShortTransfers)
{
    TempDrives drives { 'c' };
    // The old contents are longer than the 12 bytes written below, so any that survived the
    // truncation would show at the end.
    TempDrives::write_file(drives.host_path('c', "data.bin"), std::string(100, 'o'));
    {
        // The block closes the stream before the file is read back. The upper-case name must find
        // the existing lower-case file, not make a second one.
        TFileStream out("c:\\DATA.BIN", FileMode::Create);
        EXPECT_EQ(out.Size(), 0u) << "create truncates";
        out.WriteBuffer("hello, ", 7);
        EXPECT_EQ(out.Write("world", 5), 5u);
        EXPECT_EQ(out.Size(), 12u);
    }
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "data.bin")), "hello, world");

    TFileStream in("c:\\data.bin", FileMode::OpenRead);
    EXPECT_EQ(in.Size(), 12u);
    char buffer[32] = {};
    in.ReadBuffer(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // 5 of the 12 bytes are already read, so a request for 32 gets the remaining 7 and is not an
    // error.
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 7u) << "a read stops at the end of the file";
    EXPECT_EQ(std::string(buffer, 7), ", world");
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
    // The same end of file that Read reports as 0 is an error for ReadBuffer, which wanted 1 byte.
    EXPECT_THROW(in.ReadBuffer(buffer, 1), rtl::EReadError);
    // The handle was opened with read access only, so WriteFile fails and nothing is written.
    EXPECT_THROW(in.WriteBuffer("x", 1), rtl::EWriteError) << "a stream opened for reading";
}

TEST(FileStream, WriteBufferRaisesWhenTheDiskFills)
{
    TempDrives drives { 'c' };
    TFileStream out("c:\\full.bin", FileMode::Create);
    // Declared before `calls` so that it outlives the replacement that refers to it.
    std::size_t room = 10;
    win32::ScopedSysCalls calls;
    // The capture copies the present function before the assignment replaces it; calling through
    // calls->write inside would make the lambda call itself.
    calls->write = [real = calls->write, &room](int fd, void const* buffer, size_t count) -> ssize_t {
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        // Passing on only what fits gives a short but successful write, as a nearly full disk
        // does; the error comes with the next call.
        ssize_t const written = real(fd, buffer, count < room ? count : room);
        room -= written > 0 ? std::size_t(written) : 0;
        return written;
    };
    EXPECT_EQ(out.Write("0123456", 7), 7u);
    // The first write used 7 of the 10 bytes of room, so 3 of these 9 fit. The call after that
    // fails with ENOSPC, and Write returns the 3.
    EXPECT_EQ(out.Write("789abcdef", 9), 3u) << "a write stops where the disk is full";
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    try {
        out.WriteBuffer("x", 1);
        ADD_FAILURE() << "no error";
    } catch (rtl::EWriteError const& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

TEST(FileStream, ClosesItsHandleOnDestruction)
{
    TempDrives drives { 'c' };
    TempDrives::write_file(drives.host_path('c', "a.bin"), "a");
    int opened = 0, closed = 0;
    {
        // Lives longer than the two streams in the inner block, so their closing still goes
        // through the counting functions.
        win32::ScopedSysCalls calls;
        calls->open = [real = calls->open, &opened](char const* path, int flags, mode_t mode) {
            int const fd = real(path, flags, mode);
            // Failed attempts are left out because they give no descriptor that would need
            // closing.
            opened += fd >= 0 ? 1 : 0;
            return fd;
        };
        calls->close = [real = calls->close, &closed](int fd) {
            ++closed;
            return real(fd);
        };
        {
            TFileStream in("c:\\a.bin", FileMode::OpenRead);
            TFileStream out("c:\\b.bin", FileMode::Create);
            // Shows that the closes counted at the end come from the destructors and not from
            // opening the files.
            EXPECT_EQ(closed, 0);
        }
    }
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 2);
}

}
