// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/ExtractCommand.h"

#include "logo/BuiltInScreen.h"
#include "quorvane-logo/NamedFile.h"
#include "quorvane-logo/PreviewWindow.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

namespace companion {

// Carries out the extract command and gives the check and preview commands their way of taking
// either a logo or a system file. run_extract sorts the arguments, refuses a dangerous target,
// then reads, searches and writes in that order, so a failed search never reaches OUT. The other
// entry points look at the first two bytes: a bitmap is used as it is, and anything else is
// searched for a built-in screen. Failures are printed to stderr and turned into exit statuses
// here, except in the two functions that return data, which let exceptions through.
char const extract_help[] = R"(Usage: quorvane-logo extract IO.SYS OUT
Writes the start-up screen that Windows 95 and 98 keep inside IO.SYS (shown
when there is no c:\logo.sys) to OUT, as a logo file: the Windows bitmap
of 320 x 400 pixels stored in IO.SYS, byte for byte, which c:\logo.sys can
be and which "quorvane-logo check" and "preview" take. IO.SYS is not
changed. The file is sometimes called WINBOOT.SYS.

IO.SYS and OUT may be host paths or Windows paths on Quorvane's drive map,
such as c:\io.sys on a drive that is a disk image: a name that starts with
a drive letter and a colon is a Windows path.

  --help    show this help

Exit status: 0 when OUT was written, 1 when IO.SYS holds no start-up
screen (as the IO.SYS of Windows ME, which keeps it in another form) or a
file cannot be read or written. OUT is replaced whole or not at all, and
never when it is named IO.SYS or WINBOOT.SYS or is the file read.
)";

namespace {

// Returns 2 so that callers can pass it straight on; it sets a wrong command line apart from the 1
// of a failed run.
int usage_error(std::string const& message)
{
    std::fprintf(stderr, "quorvane-logo: %s\n", message.c_str());
    std::fprintf(stderr, "Run \"quorvane-logo extract --help\" for its usage.\n");
    return 2;
}

// Looks at the signature alone, so a damaged bitmap still counts as one. The size test keeps an
// empty or one-byte file from being read past its end.
bool is_bitmap(std::vector<std::uint8_t> const& bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Whether writing `out` could replace the system file itself: a name of
// one (on any drive or folder, in any case), or the very file read.
bool is_system_file(std::string const& out, std::string const& io_sys)
{
    // With no separator find_last_of gives npos, and adding 1 wraps to 0, so the whole name is
    // kept. The colon counts as a separator for names such as "c:io.sys", which gives "io.sys".
    std::string name = out.substr(out.find_last_of("\\/:") + 1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::error_code error;
    // equivalent finds the same file under another spelling or through a link, but knows host
    // paths only, so Windows paths are judged by name alone. With the error code it returns false
    // instead of throwing when OUT does not exist yet, the usual case.
    return name == "io.sys" || name == "winboot.sys"
        || (!is_windows_path(out) && !is_windows_path(io_sys) && std::filesystem::equivalent(out, io_sys, error));
}

}

int run_extract(std::vector<std::string> const& arguments)
{
    // As for the other commands "--" ends the options, so that a file may
    // be called "-x".
    std::vector<std::string> operands;
    // Only the first "--" is dropped; a later one is an operand. A lone "-" is an operand too, as
    // an option needs more than one character.
    bool options_ended = false;
    for (std::string const& argument : arguments) {
        if (!options_ended && argument == "--")
            options_ended = true;
        else if (!options_ended && argument.size() > 1 && argument[0] == '-')
            return usage_error("unknown option " + argument);
        else
            operands.push_back(argument);
    }
    if (operands.size() != 2)
        return usage_error("extract takes an IO.SYS and a file to write");
    std::string const& io_sys = operands[0];
    // Comes before anything is read or written, so a refused target costs nothing.
    if (is_system_file(operands[1], io_sys)) {
        std::fprintf(stderr, "quorvane-logo: %s would replace a system file; nothing is written into IO.SYS\n",
            operands[1].c_str());
        return 1;
    }
    try {
        std::vector<std::uint8_t> const bytes = read_named_file(io_sys, logo::max_io_sys_size);
        auto const screen = logo::find_built_in_screen(bytes);
        if (!screen) {
            std::fprintf(stderr, "quorvane-logo: no built-in start-up screen found in %s%s\n", io_sys.c_str(),
                is_bitmap(bytes) ? " (it is a bitmap, not an IO.SYS)" : "");
            return 1;
        }
        write_named_file(operands[1], *screen);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "quorvane-logo: %s\n", error.what());
        return 1;
    }
    return 0;
}

// Falls back to the bytes as read when no screen is found, so the caller's own check or preview
// has the file itself to judge.
std::vector<std::uint8_t> read_logo_or_screen(std::string const& name)
{
    std::vector<std::uint8_t> bytes = read_named_file(name);
    if (is_bitmap(bytes))
        return bytes;
    if (auto screen = logo::find_built_in_screen(bytes))
        return std::move(*screen);
    return bytes;
}

// Reads just the start of a bitmap when that is enough for the check. A file that is not a bitmap
// is read again in full, as the search for a screen works on the whole file.
logo::CheckResult check_logo_or_screen(std::string const& name)
{
    std::uint64_t size = 0;
    std::vector<std::uint8_t> head = read_named_file_start(name, logo::check_head_size(), size);
    if (!is_bitmap(head))
        return logo::check_logo(read_logo_or_screen(name));
    if (head.size() < size && logo::check_needs_whole_file(head)) {
        head = read_named_file(name);
        // Taken from the second read, so that the size and the bytes agree even if the file
        // changed between the two.
        size = head.size();
    }
    return logo::check_logo_head(head, size);
}

int run_preview_of_logo_or_screen(std::string const& name)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = read_logo_or_screen(name);
    } catch (FileError const& error) {
        std::fprintf(stderr, "quorvane-logo: %s\n", error.what());
        return 1;
    }
    // Outside the try block, so an exception from the preview itself is not caught here as a file
    // error.
    return run_preview(name, std::move(bytes));
}

}
