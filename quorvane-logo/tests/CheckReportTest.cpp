// SPDX-License-Identifier: GPL-3.0-or-later
// The two forms of the check's report: a line a file and a line a problem
// for a terminal, and JSON that stays valid whatever the file's name.
#include "quorvane-logo/CheckReport.h"
#include "quorvane-logo/tests/TestFiles.h"

#include "logo/LogoEncoder.h"
#include "logo/testing/GoodLogo.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace companion;
using namespace logo;
using logo::testing::good_logo;
using companion::testing::Bytes;
using companion::testing::put_u32_at;


// A 24-bit bitmap of the logo's size.
Bytes direct_bitmap()
{
    vcl::testing::BitmapLayout layout;
    layout.width = 320;
    layout.height = 400;
    layout.bit_count = 24;
    return vcl::testing::build_direct_bitmap(layout, [](int x, int y) {
        return vcl::testing::Colour { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0 };
    });
}

TEST(CheckReport, TheTextReportHasALineAFileAndALineAProblem)
{
    std::vector<CheckedFile> const files = {
        { "start.sys", check_logo(good_logo(236)) },
        { "wrong.bmp", check_logo(direct_bitmap()) },
        { "gone.bmp", unreadable("cannot read gone.bmp: No such file or directory") },
    };
    EXPECT_EQ(report_text(files),
        "start.sys: good logo; palette entries 236 to 255 cycle\n"
        "wrong.bmp: not a logo; no palette animation\n"
        "  depth: 24 bits a pixel, not 8\n"
        "gone.bmp: not a logo; which palette entries cycle cannot be told\n"
        "  unreadable: cannot read gone.bmp: No such file or directory\n");
}

TEST(CheckReport, AFieldThatLeavesTheCycleOpenIsAWarningOnAGoodLogo)
{
    Bytes file = good_logo(0);
    put_u32_at(file, 50, 300);
    EXPECT_EQ(report_text({ { "im.bmp", check_logo(file) } }),
        "im.bmp: good logo; which palette entries cycle cannot be told\n"
        "  warning: the important-colours field holds 300, past the last palette entry: read whole it means no "
        "cycling, read as its first byte palette entries 44 to 255 cycle; which one the boot screen reads is not "
        "known\n");
}

TEST(CheckReport, TheJsonReportEscapesNamesAndGivesNullForWhatIsUnknown)
{
    std::vector<CheckedFile> const files = {
        { "a \"quoted\"\\name\n.sys", check_logo(good_logo(236)) },
        { "text.txt", check_logo(Bytes { 'h', 'i' }) },
    };
    EXPECT_EQ(report_json(files),
        "[\n"
        "  {\"file\": \"a \\\"quoted\\\"\\\\name\\u000a.sys\", \"good\": true, \"width\": 320, \"height\": 400, "
        "\"bit_count\": 8, \"cycle\": {\"first\": 236, \"last\": 255}, \"problems\": [], \"warnings\": []},\n"
        "  {\"file\": \"text.txt\", \"good\": false, \"width\": null, \"height\": null, \"bit_count\": null, "
        "\"cycle\": null, \"problems\": [{\"fault\": \"not-bitmap\", \"message\": \"not a Windows bitmap file (it "
        "does not start with \\\"BM\\\")\"}], \"warnings\": []}\n"
        "]\n");
    EXPECT_EQ(report_json({}), "[]\n");
}

// A file name in another encoding than UTF-8 (Latin-1 here, a stray
// continuation byte, a sequence cut short, an overlong slash) still makes
// valid JSON: each byte that is not UTF-8 becomes U+FFFD, and UTF-8 stays.
TEST(CheckReport, TheJsonReportStaysValidForANameThatIsNotUtf8)
{
    std::string const name = "caf\xE9 \x80 \xE2\x82 \xC0\xAF \xE2\x82\xAC.bmp";
    std::string const json = report_json({ { name, check_logo(good_logo(0)) } });
    EXPECT_NE(json.find("\"file\": \"caf\\ufffd \\ufffd \\ufffd\\ufffd \\ufffd\\ufffd \xE2\x82\xAC.bmp\""), std::string::npos) << json;
}

}
