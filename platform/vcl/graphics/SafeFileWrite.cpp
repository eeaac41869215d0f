// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/graphics/SafeFileWrite.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/Failure.h"
#include "platform/win32/functions/WholeFile.h"
#include "platform/win32/Windows.h"

namespace vcl {

namespace {

// Turns a failed whole-file write into the exception callers expect. Both write_file_safely
// overloads below pass the bytes to the file layer and come here with its failure kind: Read
// raises EReadError, Write raises EWriteError, and anything else raises EFCreateError with the
// file name.
void raise_for(std::string const& file_name, win32::WholeFileFailure failed)
{
    std::string why = win32::last_failure().sentence;
    if (failed == win32::WholeFileFailure::Read)
        throw rtl::EReadError(std::move(why));
    if (failed == win32::WholeFileFailure::Write)
        throw rtl::EWriteError(std::move(why));
    throw rtl::EFCreateError(file_name, std::move(why));
}

}

void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head,
    std::span<std::uint8_t const> body)
{
    win32::WholeFileFailure failed = win32::WholeFileFailure::None;
    if (!win32::write_whole_file(file_name, { head, body }, MOVEFILE_REPLACE_EXISTING, &failed))
        raise_for(file_name, failed);
}

void write_file_safely(std::string const& file_name, std::span<std::uint8_t const> head, HeldBytes const& body)
{
    // The view itself is passed on only when the held bytes run to its end, because that call
    // takes a start offset but no length. With a 100-byte view and offset 14, 86 held bytes
    // qualify and 80 do not.
    if (body.view() == nullptr || body.view_offset() + body.size() != body.view()->size()) {
        write_file_safely(file_name, head, std::span<std::uint8_t const>(body));
        return;
    }
    win32::WholeFileFailure failed = win32::WholeFileFailure::None;
    if (!win32::write_whole_file(file_name, head, *body.view(), body.view_offset(), MOVEFILE_REPLACE_EXISTING, &failed))
        raise_for(file_name, failed);
}

}
