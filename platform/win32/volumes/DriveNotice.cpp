// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the sentence kept for the next error report.
#include "platform/win32/volumes/DriveNotice.h"

#include "platform/win32/rules/CodePage.h"

namespace win32 {

namespace {

std::optional<std::string>& kept()
{
    static std::optional<std::string> notice;
    return notice;
}

}

void note_drive_notice(std::string const& utf8_text)
{
    kept() = utf8_text;
}

std::optional<std::string> take_drive_notice()
{
    std::optional<std::string> notice;
    notice.swap(kept());
    if (notice)
        *notice = code_page_from_utf8(*notice);
    return notice;
}

}
