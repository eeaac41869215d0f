// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/SafeFileWrite.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/functions/WholeFile.h"
#include "platform/win32/Windows.h"

#include <functional>

namespace vcl {

namespace {

void write_parts(std::string const& file_name, std::span<std::uint8_t const> head, std::span<std::uint8_t const> body,
    std::function<bool()> const& body_holds)
{
    win32::WholeFileFailure failed = win32::WholeFileFailure::None;
    if (win32::write_whole_file(file_name, { head, body }, MOVEFILE_REPLACE_EXISTING, &failed, body_holds))
        return;
    // A write from bytes whose file was cut short stops where the file
    // no longer reaches: that is the read failing, not the disk.
    if (failed == win32::WholeFileFailure::Read
        || (failed == win32::WholeFileFailure::Write && body_holds && !body_holds()))
        throw rtl::EReadError();
    if (failed == win32::WholeFileFailure::Write)
        throw rtl::EWriteError();
    throw rtl::EFCreateError(file_name);
}

}

void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head,
    std::span<std::uint8_t const> body)
{
    write_parts(file_name, head, body, {});
}

void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head, HeldBytes const& body)
{
    write_parts(file_name, head, body, [&body] { return !body.cut_short(); });
}

}
