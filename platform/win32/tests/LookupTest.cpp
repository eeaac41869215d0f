// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - names found without regard to case, and made as spelt.
#include "platform/win32/Windows.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/ReadThroughLayer.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

using win32::TempDrives;
using win32::testing::read_through_layer;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

// Each spelling goes through two paths, opening for content and asking for attributes, so both
// lookups must settle on the same file.
TEST(Lookup, OneFileInAnySpelling)
{
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "Temp/Logo.bmp"), "LOGO");
    // The host name is UTF-8 while the calls below use the code page: é is the bytes C3 A9 here
    // and the single byte E9 there. A match therefore needs a conversion as well as case folding
    // beyond ASCII.
    TempDrives::write_file(drives.host_path('c', "Caf\xC3\xA9/\xC5\xA0koda.txt"), "LATIN");
    // The host tells case apart: the spelling given wins when it exists, and
    // otherwise the first in byte order.
    TempDrives::write_file(drives.host_path('c', "twins/x.txt"), "lower");
    // X (0x58) sorts before x (0x78), so x.TXT, which neither file is called, must find this one.
    TempDrives::write_file(drives.host_path('c', "twins/X.TXT"), "upper");

    struct Case {
        char const* name;
        char const* content;
    };
    std::vector<Case> const cases = {
        { "C:\\temp\\logo.bmp", "LOGO" },
        { "c:\\TEMP\\LOGO.BMP", "LOGO" },
        { "C:\\Temp\\Logo.bmp", "LOGO" },
        { "c:/tEmP/lOgO.BmP", "LOGO" },
        { "c:\\CAF\xC9\\\x8Akoda.txt", "LATIN" },  // É and Š in the code page
        { "c:\\caf\xE9\\\x9AKODA.TXT", "LATIN" },  // é and š
        { "c:\\twins\\x.txt", "lower" },
        { "c:\\twins\\X.TXT", "upper" },
        { "c:\\TWINS\\x.TXT", "upper" },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(read_through_layer(c.name), c.content) << c.name;
        // Set after the read above, whose own calls could change the last error.
        SetLastError(Untouched);
        EXPECT_EQ(outcome(GetFileAttributesA(c.name)), (Outcome { FILE_ATTRIBUTE_ARCHIVE, Untouched })) << c.name;
    }
}

// Only the last component takes the spelling given; the folders on the way
// keep theirs.
TEST(Lookup, NewNamesKeepTheSpellingGiven)
{
    // The rows build on each other: NewDir from the first holds the files of the second and
    // fourth, and the fourth moves the copy made by the third. Reordering them breaks the later
    // ones.
    TempDrives drives;
    TempDrives::write_file(drives.host_path('c', "Temp/Logo.bmp"), "LOGO");

    struct Case {
        char const* call;
        // Held as a function so that the call runs in the loop, in table order, and not while the
        // table is built.
        std::function<BOOL()> run;
        // Relative to the host folder of c:, in UTF-8 and in exact case, because the host would
        // not find another spelling.
        char const* host_path;
    };
    std::vector<Case> const cases = {
        { "CreateDirectoryA(c:\\TEMP\\NewDir)", [] { return CreateDirectoryA("c:\\TEMP\\NewDir", nullptr); }, "Temp/NewDir" },
        { "CreateFileA(c:\\temp\\NEWDIR\\Report.TXT)", [] {
             HANDLE const file = CreateFileA("c:\\temp\\NEWDIR\\Report.TXT", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
             return file != INVALID_HANDLE_VALUE && CloseHandle(file);
         }, "Temp/NewDir/Report.TXT" },
        { "CopyFileA(c:\\temp\\logo.bmp, C:\\TEMP\\Copy.Bmp)", [] { return CopyFileA("c:\\temp\\logo.bmp", "C:\\TEMP\\Copy.Bmp", FALSE); }, "Temp/Copy.Bmp" },
        { "MoveFileA(c:\\temp\\copy.bmp, c:\\TEMP\\newdir\\Moved.BMP)", [] { return MoveFileA("c:\\temp\\copy.bmp", "c:\\TEMP\\newdir\\Moved.BMP"); }, "Temp/NewDir/Moved.BMP" },
        { "CreateDirectoryA(c:\\Caf\xE9)", [] { return CreateDirectoryA("c:\\Caf\xE9", nullptr); }, "Caf\xC3\xA9" },
    };
    for (Case const& c : cases) {
        EXPECT_TRUE(c.run()) << c.call << " error=" << GetLastError();
        EXPECT_TRUE(TempDrives::exists(drives.host_path('c', c.host_path))) << c.call << " did not make " << c.host_path;
    }
    // Whole listings also catch a second folder such as TEMP made beside Temp, and a Copy.Bmp left
    // behind by the move, which the existence checks would miss.
    EXPECT_EQ(TempDrives::list_folder(drives.root('c')), (std::vector<std::string> { "Caf\xC3\xA9", "Temp" }));
    EXPECT_EQ(TempDrives::list_folder(drives.host_path('c', "Temp")), (std::vector<std::string> { "Logo.bmp", "NewDir" }));
}

// Characters Windows forbids in names never reach the host.
TEST(Lookup, ForbiddenCharactersAreInvalidNames)
{
    TempDrives drives;
    TempDrives::make_folder(drives.host_path('c', "dir"));
    // The third name has its question mark in a folder on the way; read as a wildcard it would
    // match dir, so the row also shows that it is not.
    for (char const* name : { "c:\\dir\\a?b", "c:\\dir\\*", "c:\\d?r\\x", "c:\\dir\\a:b", "c:\\dir\\a<b", "c:\\dir\\a|b", "c:\\dir\\a\"b", "c:\\dir\\a\x01" }) {
        SetLastError(Untouched);
        EXPECT_EQ(outcome(static_cast<DWORD>(CreateDirectoryA(name, nullptr))), (Outcome { FALSE, ERROR_INVALID_NAME })) << name;
    }
    EXPECT_EQ(TempDrives::list_folder(drives.host_path('c', "dir")), std::vector<std::string> {});
}

// With FILE_FLAG_POSIX_SEMANTICS a new file is made under the name exactly
// as given, and the folder is never read for other spellings of it.
TEST(Lookup, AnExactCreateLooksOnlyForTheSpellingGiven)
{
    TempDrives drives;
    // The folder is spelt as every row spells it, so finding it gives no cause to read the root
    // for other spellings.
    TempDrives::write_file(drives.host_path('c', "temp/Taken.tmp"), "taken");
    struct Case {
        char const* name;
        DWORD flags;
        DWORD error; // ERROR_SUCCESS when the file is made
        char const* made;
    };
    // The fourth row leaves TAKEN.TMP beside Taken.tmp; the fifth, without the flag, is refused
    // although its own spelling does not exist.
    std::vector<Case> const cases = {
        { "c:\\temp\\new.tmp", FILE_FLAG_POSIX_SEMANTICS, ERROR_SUCCESS, "temp/new.tmp" },
        { "c:\\temp\\New2.TMP", FILE_FLAG_POSIX_SEMANTICS, ERROR_SUCCESS, "temp/New2.TMP" },
        { "c:\\temp\\Taken.tmp", FILE_FLAG_POSIX_SEMANTICS, ERROR_FILE_EXISTS, nullptr },
        { "c:\\temp\\TAKEN.TMP", FILE_FLAG_POSIX_SEMANTICS, ERROR_SUCCESS, "temp/TAKEN.TMP" },
        { "c:\\temp\\taken.TMP", 0, ERROR_FILE_EXISTS, nullptr },
    };
    for (Case const& c : cases) {
        int folders_read = 0;
        HANDLE file = INVALID_HANDLE_VALUE;
        {
            win32::ScopedSysCalls calls;
            // The capture copies the real opendir before the assignment replaces it; calling
            // through calls inside the hook would make it call itself.
            calls->opendir = [&folders_read, real = calls->opendir](char const* path) {
                ++folders_read;
                return real(path);
            };
            SetLastError(Untouched);
            file = CreateFileA(c.name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, c.flags, nullptr);
        }
        // Read before CloseHandle, which could change the last error.
        DWORD const error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        EXPECT_EQ(error, c.error) << c.name;
        if (c.made) {
            EXPECT_TRUE(TempDrives::exists(drives.host_path('c', c.made))) << c.name;
        }
        // The row without the flag has to search for other spellings, so its count is left
        // unchecked.
        if (c.flags != 0) {
            EXPECT_EQ(folders_read, 0) << c.name;
        }
    }
    // Neither the refused creates nor the new TAKEN.TMP may have emptied the first file.
    EXPECT_EQ(TempDrives::read_file(drives.host_path('c', "temp/Taken.tmp")), "taken");
}

}
