// Quorvane - listing folders with FindFirstFileA and FindNextFileA.
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using win32::TempDrives;
using win32::tests::Outcome;
using win32::tests::Untouched;

// The listing as "name attributes size" lines, or the error of the first call.
std::string listing(LPCSTR pattern)
{
    WIN32_FIND_DATAA data {};
    SetLastError(Untouched);
    HANDLE const find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return "error " + std::to_string(GetLastError());
    std::ostringstream out;
    do {
        out << data.cFileName << " " << std::hex << data.dwFileAttributes << std::dec << " " << data.nFileSizeLow << "\n";
    } while (FindNextFileA(find, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        out << "ended with error " << GetLastError() << "\n";
    if (!FindClose(find))
        out << "FindClose failed\n";
    return out.str();
}

TEST(Find, ListsMatchingNamesSortedWithoutRegardToCase)
{
    TempDrives drives;
    std::string const folder = drives.host_path('c', "probe");
    TempDrives::write_file(folder + "/b.txt", "bb");
    TempDrives::write_file(folder + "/A.txt", "a");
    TempDrives::write_file(folder + "/MixedCase.txt", "mixed");
    TempDrives::write_file(folder + "/.hidden", "");
    TempDrives::write_file(folder + "/Caf\xC3\xA9.bmp", "cafe");
    TempDrives::write_file(folder + "/\xE6\x97\xA5\xE6\x9C\xAC.txt", "ja");
    TempDrives::write_file(folder + "/readme", "r");
    TempDrives::write_file(folder + "/locked.txt", "ro");
    TempDrives::make_read_only(folder + "/locked.txt");
    TempDrives::make_folder(folder + "/Sub");

    struct Case {
        char const* pattern;
        char const* expected;
    };
    std::vector<Case> const cases = {
        { "c:\\probe\\*", ". 10 0\n.. 10 0\n.hidden 22 0\nA.txt 20 1\nb.txt 20 2\nCaf\xE9.bmp 20 4\nlocked.txt 21 2\n"
                          "MixedCase.txt 20 5\nreadme 20 1\nSub 10 0\n??.txt 20 2\n" },
        { "C:\\PROBE\\*.TXT", "A.txt 20 1\nb.txt 20 2\nlocked.txt 21 2\nMixedCase.txt 20 5\n??.txt 20 2\n" },
        { "c:\\probe\\?.txt", "A.txt 20 1\nb.txt 20 2\n" },
        { "c:\\probe\\mixedcase.txt", "MixedCase.txt 20 5\n" },
        { "c:\\probe\\mixedcase.*", "MixedCase.txt 20 5\n" },
        { "c:\\probe\\readme.*", "readme 20 1\n" },
        { "c:\\probe\\caf\xC9.*", "Caf\xE9.bmp 20 4\n" },
        { "c:\\probe\\sub", "Sub 10 0\n" },
        { "c:/probe/*b*", "b.txt 20 2\nCaf\xE9.bmp 20 4\nSub 10 0\n" },
        // A drive's root has no "." or "..".
        { "c:\\*", "probe 10 0\n" },
        { "c:\\probe\\nosuch*.zzz", "error 2" },
        { "c:\\probe\\nofolder\\*", "error 3" },
        { "c:\\probe\\sub\\", "error 2" },
        { "c:\\probe\\b.txt\\*", "error 3" },
        { "q:\\*", "error 3" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(listing(c.pattern), c.expected) << c.pattern;
}

TEST(Find, HandlesAreCheckedAndClosedOnce)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "one.txt"), "1");
    WIN32_FIND_DATAA data {};
    HANDLE const find = FindFirstFileA("c:\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);

    struct Case {
        char const* call;
        Outcome got;
        Outcome expected;
    };
    auto run = [](BOOL ret) {
        return Outcome { static_cast<DWORD>(ret), GetLastError() };
    };
    SetLastError(Untouched);
    std::vector<Case> const cases = {
        { "FindNextFileA at the end", run(FindNextFileA(find, &data)), { FALSE, ERROR_NO_MORE_FILES } },
        { "CloseHandle of a listing", run(CloseHandle(find)), { FALSE, ERROR_INVALID_HANDLE } },
        { "FindClose", run(FindClose(find)), { TRUE, ERROR_INVALID_HANDLE } },
        { "FindClose again", run(FindClose(find)), { FALSE, ERROR_INVALID_HANDLE } },
        { "FindNextFileA after closing", run(FindNextFileA(find, &data)), { FALSE, ERROR_INVALID_HANDLE } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.call;
}

}
