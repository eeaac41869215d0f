// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the mtools listings read as text, on output as the programs
// write it, and the case a short name comes out of a rename with.
#include "platform/win32/volumes/fat/MtoolsListing.h"

#include <gtest/gtest.h>

namespace {

using win32::MtoolsEntry;
using win32::ShortNameCase;

// What "mdir -a -f" writes for a folder, with the lines around the entries.
constexpr char const* directory_listing = " Volume in drive : is WIN98\n"
                                          " Volume Serial Number is 2CC9-07E4\n"
                                          "Directory for ::/windows\n"
                                          "\n"
                                          ".            <DIR>     2026-12-24  14:58 \n"
                                          "..           <DIR>     2026-12-24  14:58 \n"
                                          "logow    sys    129078 2026-12-24  14:57 \n"
                                          "LOGOS    SYS         0 2026-01-02   9:05 \n"
                                          "LONGNA~1 BMP      4096 2026-12-24  14:56  Long Name.bmp\n"
                                          "FILE1    DLL         1 1999-12-31  23:59  file1.dll\n"
                                          "SYSTEM       <DIR>     2026-12-24  14:58 \n"
                                          "PROGRA~1     <DIR>     2026-12-24  14:58  Program Files\n"
                                          "DATED~1  TXT        12 2026-12-24  14:58  dated 2024-01-01 12:00.txt\n"
                                          "README             77 2026-12-24  14:58 \n"
                                          "        9 files             133 260 bytes\n"
                                          "                         66 942 976 bytes free\n";

// The sample has ten lines in entry form, but "." and ".." are passed over together with the
// header and summary lines, so eight entries must come back, in the order of the listing.
TEST(MtoolsListing, ReadsEveryEntryLineAndPassesOverTheRest)
{
    struct Expected {
        char const* name;
        bool folder;
        // A folder line has <DIR> where a file has its size, and its entry then carries size 0.
        std::uint64_t size;
        // The two case flags come from the short name columns, not from the name shown. "FILE1
        // DLL" followed by the long name "file1.dll" gives the name in lower case, yet both flags
        // are false.
        bool lower_base;
        bool lower_extension;
    };
    // The rows are matched by index, so they must stay in listing order. A name after the time
    // wins over the short columns; without one, base and extension are joined by a dot, and
    // README, with no extension, gets no dot. The "dated" row has a second date and time inside
    // its long name, which must not be taken for the date columns.
    Expected const expected[] = {
        { "logow.sys", false, 129078, true, true },
        { "LOGOS.SYS", false, 0, false, false },
        { "Long Name.bmp", false, 4096, false, false },
        { "file1.dll", false, 1, false, false },
        { "SYSTEM", true, 0, false, false },
        { "Program Files", true, 0, false, false },
        { "dated 2024-01-01 12:00.txt", false, 12, false, false },
        { "README", false, 77, false, false },
    };
    std::vector<MtoolsEntry> const entries = win32::parse_directory_listing(directory_listing);
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the expected rows.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].folder, expected[i].folder);
        EXPECT_EQ(entries[i].size, expected[i].size);
        EXPECT_EQ(entries[i].short_case.lower_base, expected[i].lower_base);
        EXPECT_EQ(entries[i].short_case.lower_extension, expected[i].lower_extension);
    }
    EXPECT_TRUE(win32::parse_directory_listing("").empty());
    EXPECT_TRUE(win32::parse_directory_listing("No files\n").empty());
    // A line cut short is no entry.
    EXPECT_TRUE(win32::parse_directory_listing("LOGO     SYS    129078 2026-12-").empty());
    // A letter inside the size rejects the whole line; it is not read as size 12.
    EXPECT_TRUE(win32::parse_directory_listing("LOGO     SYS    12a078 2026-12-24  14:57 \n").empty());
}

TEST(MtoolsListing, ReadsTheAttributeLettersByName)
{
    // The five lines vary what surrounds the name: a "::/" or "Q:/" prefix, a blank letter column,
    // a space in the name, a CRLF ending and an error message. The key is only the last part of
    // the path.
    auto const attributes = win32::parse_attribute_listing("  A          ::/windows/logow.sys\n"
                                                           "  A  SHR     ::/windows/IO.SYS\n"
                                                           "             ::/windows/Program Files\n"
                                                           "  A    R     Q:/logo.sys\r\n"
                                                           "mattrib: File \"::/x\" not found\n");
    // Five lines give four entries, as the message from mattrib adds none.
    ASSERT_EQ(attributes.size(), 4u);
    EXPECT_EQ(attributes.at("logow.sys"), DWORD { FILE_ATTRIBUTE_ARCHIVE });
    EXPECT_EQ(attributes.at("IO.SYS"),
        DWORD { FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY });
    // A file without letters is still listed, with the value 0, so it can be told from one that is
    // absent.
    EXPECT_EQ(attributes.at("Program Files"), DWORD { 0 });
    // Finding this key shows that the carriage return is not left on the name.
    EXPECT_EQ(attributes.at("logo.sys"), DWORD { FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY });
}

// As mren names an entry, measured with mtools 4.0.32: a short name keeps
// the case of the entry renamed, part by part; a name that needs a long
// name shows as spelled.
TEST(MtoolsListing, NameAfterARenameKeepsTheCaseOfTheShortName)
{
    struct Case {
        char const* spelling;
        // The case flags of the entry before the rename, which decide the outcome for a name that
        // fits the short form.
        ShortNameCase source;
        char const* shown;
    };
    // The case typed does not count for a short name: "logo.SYS" with an upper base and a lower
    // extension shows as "LOGO.sys". "Mixed.Bmp" fits in length but mixes case within a part, so
    // it stays as spelled, as do the name with a space and the one whose base has eleven letters.
    Case const cases[] = {
        { "LOGO.SYS", { true, true }, "logo.sys" },
        { "logow.sys", { false, false }, "LOGOW.SYS" },
        { "x.bmp", { false, false }, "X.BMP" },
        { "Mixed.Bmp", { true, true }, "Mixed.Bmp" },
        { "README", { true, false }, "readme" },
        { "logo.SYS", { false, true }, "LOGO.sys" },
        { "Long Name.bmp", { true, true }, "Long Name.bmp" },
        { "toolongname.sys", { true, true }, "toolongname.sys" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(win32::name_after_rename(c.spelling, c.source), c.shown) << c.spelling;

    // These have no short name case at all: a space, a second dot, a dot with nothing after it,
    // and a character outside ASCII.
    EXPECT_FALSE(win32::short_name_case("a b.txt"));
    EXPECT_FALSE(win32::short_name_case("a.b.c"));
    EXPECT_FALSE(win32::short_name_case("name."));
    EXPECT_FALSE(win32::short_name_case("\xc3\x9c.txt"));
    // The base is exactly eight characters, the longest allowed, and its tilde and digits do not
    // stop it counting as lower case. The assertion comes first because the next line dereferences
    // the result.
    ASSERT_TRUE(win32::short_name_case("~qv1a2b3.tmp"));
    EXPECT_TRUE(win32::short_name_case("~qv1a2b3.tmp")->lower_base);
    // Base and extension are judged separately, so one name can give a different flag for each.
    EXPECT_FALSE(win32::short_name_case("LOGO.sys")->lower_base);
    EXPECT_TRUE(win32::short_name_case("LOGO.sys")->lower_extension);
}

}
