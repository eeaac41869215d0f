// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - the companion program's entry: makes a logo from a
// picture, checks logo files, previews a logo as the boot screen shows it,
// and takes the start-up screen built into IO.SYS out as a logo.
//
// Exit status: 0 on success (for check: every file is a good logo), 1 when
// the work fails (for check: some file is not a good logo), 2 for a command
// line it does not understand.
#include "logo/LogoCheck.h"
#include "logo/MakeLogo.h"
#include "quorvane-logo/CheckReport.h"
#include "quorvane-logo/ExtractCommand.h"
#include "quorvane-logo/FileBytes.h"
#include "quorvane-logo/LogoWriter.h"
#include "quorvane-logo/NamedFile.h"
#include "quorvane-logo/PictureReader.h"
#include "quorvane-logo/PreviewWindow.h"
#include "quorvane-logo/ThreadPolicy.h"
#include "platform/win32/volumes/VolumeRegistry.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Picks a command by the first argument from a table in main() that pairs its name with a help
// text and a function, and hands that function the remaining arguments. The functions for make,
// check and preview sort them with split(), refuse what they do not know through usage_error(),
// and leave the real work to the logo and companion namespaces. What they return becomes the exit
// status, once main() has ended the disk images. The thread policy has to come before the rest,
// since it may start the program again.
constexpr int exit_usage = 2;

// The help texts go out through fputs, not as a printf format, so a percent sign needs no
// doubling. Each starts right after the opening parenthesis to avoid a blank first line, and ends
// with its own line break because fputs adds none.
char const general_help[] = R"(Usage: quorvane-logo COMMAND [ARGUMENT]...
Makes, checks and previews the logos that an old Windows PC shows from
c:\logo.sys, c:\windows\logow.sys and c:\windows\logos.sys.

Commands:
  make PICTURE OUT [--fit | --fill] [--border=blurred|black] [--band]
                  turn a PNG, JPEG, GIF or BMP picture into a logo file
  check [--json] FILE...
                  tell whether the boot screen can show each file
  preview FILE    show a logo as the boot screen does, moving band included
  extract IO.SYS OUT
                  write the start-up screen built into IO.SYS as a logo file

check and preview also take an IO.SYS, and act on its built-in screen. A
file may be named as a Windows path on Quorvane's drive map (c:\io.sys).

Run "quorvane-logo COMMAND --help" for what a command does and its options;
"quorvane-logo --version" gives the version.
)";

// The defaults named here are those of a fresh logo::MakeOptions: run_make() changes a field only
// when its option is given, so a changed default there needs a change in this text.
char const make_help[] = R"(Usage: quorvane-logo make PICTURE OUT [--fit | --fill] [--border=blurred|black]
                         [--band]
Turns PICTURE, a PNG, JPEG, GIF or BMP file of any size, into the logo file
OUT: a Windows bitmap of 320 x 400 pixels with 256 colours. The boot screen
draws a logo twice as wide as it is stored, on a 4:3 screen, so the picture
is squeezed across to keep its shape there; its colours are chosen for it
and dithered. Transparent parts of the picture become black.

  --fit     all of the picture, centred, on a border (the default)
  --fill    the picture covers the whole screen; what sticks out is cut
  --border=blurred
            the border of --fit is the picture itself covering the screen,
            blurred and darkened, as photo viewers show it (the default)
  --border=black
            the border of --fit is black
  --band    a band across the bottom that moves as the start-up logo's does:
            the picture keeps to 236 colours above it, the band is drawn in
            the palette's last 20 entries, and the logo asks the boot screen
            to cycle them (the header's important-colours field holds 236;
            without --band it holds 0 and nothing moves)
  --help    show this help

OUT is replaced whole or not at all. It must be a regular file or a new name
in a folder that exists; a symbolic link is followed and the file it points
to replaced. A file replaced keeps its permissions (and its owner where
allowed). PICTURE and OUT may be Windows paths on Quorvane's drive map
(c:\logo.sys). On success one line tells what was made; a colour profile
left out is told as a warning.
)";

// The report's wording and JSON keys are made by companion::report_text() and
// companion::report_json(), so this description has to follow them.
char const check_help[] = R"(Usage: quorvane-logo check [--json] FILE...
Tells for each FILE whether the boot screen can show it as a logo (a
Windows bitmap of 320 x 400 pixels, 8 bits a pixel, uncompressed, with the
40-byte info header and 256 colours), each reason when it cannot, and which
palette entries cycle.

The output has one line a file, "FILE: good logo; ..." or "FILE: not a
logo; ...", ending with "palette entries N to 255 cycle", "no palette
animation" or "which palette entries cycle cannot be told", and under a bad
file one line a reason, "  KIND: why", where KIND is one of unreadable,
not-bitmap, header, size, depth, compression, palette, truncated, pixels.
Under any file, "  warning: ..." tells what a good logo may still get wrong:
an important-colours field past 256, which one boot screen would read as a
first entry that cycles and another as no cycling (256 itself, which
ImageMagick writes, means no cycling for both).

  --json    a JSON array instead, one object a file with the keys file,
            good, width, height, bit_count, cycle ({first, last} or null),
            problems ([{fault, message}]) and warnings ([message]); bytes
            of a file name that are not UTF-8 are given as U+FFFD
  --help    show this help

Exit status: 0 when every file is a good logo, 1 otherwise.
)";

// The 70 milliseconds are cycle_step_seconds, 0.07, from PreviewWindow.h, written out by hand
// here.
char const preview_help[] = R"(Usage: quorvane-logo preview FILE
Shows the logo FILE as the boot screen does: twice as wide as it is stored,
on a 4:3 screen scaled to fit yours. When the header's important-colours
field is not 0, the palette entries from that one to 255 cycle, a step
every 70 milliseconds.

Keys: Space pauses and resumes the cycle, F switches to the full screen and
back, Esc closes the window.

  --help    show this help
)";

// Returns the status as well as printing, so that a caller can refuse and leave in one statement.
// A null command means that none was recognised, and the hint then points to the general help.
int usage_error(std::string const& message, char const* command)
{
    std::fprintf(stderr, "quorvane-logo: %s\n", message.c_str());
    if (command)
        std::fprintf(stderr, "Run \"quorvane-logo %s --help\" for its usage.\n", command);
    else
        std::fprintf(stderr, "Run \"quorvane-logo --help\" for its usage.\n");
    return exit_usage;
}

// Stops at "--" just as split() does, so "check -- --help" checks a file called "--help". The
// whole list is searched before a command looks at it, so "make --bogus --help" prints the help
// and does not complain about the unknown option.
bool asks_for_help(std::vector<std::string> const& arguments)
{
    for (std::string const& argument : arguments) {
        if (argument == "--")
            return false;
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

// Both lists keep the order of the command line: run_make() relies on it to tell the picture from
// the target, and run_check() to report the files as they were named.
struct Split {
    std::vector<std::string> options;
    std::vector<std::string> operands;
};

// Options may come anywhere; "--" ends them, so that a file may be called
// "--band".
Split split(std::vector<std::string> const& arguments)
{
    Split out;
    bool options_ended = false;
    for (std::string const& argument : arguments) {
        // Only the first "--" is swallowed; a second one is an operand. A lone "-" is an operand
        // too, because of the length test. For example, "--band -- --fit out" gives the option
        // "--band" and the operands "--fit" and "out".
        if (!options_ended && argument == "--")
            options_ended = true;
        else if (!options_ended && argument.size() > 1 && argument[0] == '-')
            out.options.push_back(argument);
        else
            out.operands.push_back(argument);
    }
    return out;
}

int run_make(std::vector<std::string> const& arguments)
{
    // The command line is judged in full before any file is touched: mistakes in it return 2 from
    // here on, while whatever the work throws ends as 1.
    Split const split_arguments = split(arguments);
    logo::MakeOptions options;
    bool framing_given = false;
    for (std::string const& option : split_arguments.options) {
        if (option == "--fit" || option == "--fill") {
            auto const framing = option == "--fit" ? logo::Framing::Fit : logo::Framing::Fill;
            // The flag is needed because options.framing holds a default from the start, which
            // must not count as a choice already made. Giving the same option twice passes; "--fit
            // --fill" is refused in either order.
            if (framing_given && framing != options.framing)
                return usage_error("--fit and --fill cannot both be given", "make");
            options.framing = framing;
            framing_given = true;
        } else if (option == "--band") {
            options.band = true;
        } else if (option == "--border=blurred" || option == "--border=black") {
            // No conflict is looked for here, so the last border given wins.
            options.border = option == "--border=black" ? logo::Border::Black : logo::Border::Blurred;
        } else {
            return usage_error("unknown option " + option, "make");
        }
    }
    if (split_arguments.operands.size() != 2)
        return usage_error("make takes a picture and a file to write", "make");
    std::string const& picture_path = split_arguments.operands[0];
    std::string const& out_path = split_arguments.operands[1];
    try {
        // A target that cannot be written is told before the work. Both
        // files may be Windows paths on the drive map.
        companion::check_named_target(out_path);
        // Filled while the picture is read and printed on the standard error, so that the standard
        // output carries just the line telling what was made. If reading throws, the loop is
        // skipped and only the error is told.
        companion::PictureWarnings warnings;
        vcl::PixelImage const picture
            = companion::read_picture(companion::read_named_file(picture_path), picture_path, warnings);
        for (std::string const& warning : warnings)
            std::fprintf(stderr, "quorvane-logo: warning: %s: %s\n", picture_path.c_str(), warning.c_str());
        logo::Logo const made = logo::make_logo(picture, options);
        // The logo is encoded in full before the write begins, so a failure in making or encoding
        // it leaves the target untouched.
        companion::write_named_file(out_path, logo::encode_logo(made));
        // A cycle_start of 0 stands for no cycling, so it can never be reported as a first moving
        // entry. With the band the help describes, it is 236, and the line reads "236 to 255".
        std::string const band = made.cycle_start != 0
            ? "with a band that moves in palette entries " + std::to_string(made.cycle_start) + " to 255"
            : "no band";
        std::printf("made %s from %s (%d x %d pixels): %s, %s\n", out_path.c_str(), picture_path.c_str(),
            picture.width, picture.height, options.framing == logo::Framing::Fit ? "fit" : "fill", band.c_str());
    } catch (std::exception const& error) {
        std::fprintf(stderr, "quorvane-logo: %s\n", error.what());
        return 1;
    }
    return 0;
}

int run_check(std::vector<std::string> const& arguments)
{
    Split const split_arguments = split(arguments);
    bool json = false;
    for (std::string const& option : split_arguments.options) {
        if (option == "--json")
            json = true;
        else
            return usage_error("unknown option " + option, "check");
    }
    if (split_arguments.operands.empty())
        return usage_error("check takes one file or more", "check");

    // One result for each operand, repeated names included.
    std::vector<companion::CheckedFile> files;
    for (std::string const& path : split_arguments.operands) {
        try {
            files.push_back({ path, companion::check_logo_or_screen(path) });
        } catch (companion::FileError const& error) {
            // A file that cannot be read becomes a result like the others, with the reason in it,
            // so the files after it are still checked and the report covers them all.
            files.push_back({ path, logo::unreadable(error.what()) });
        }
    }
    // Made once all the files are checked, since the JSON form is a single array and not a piece
    // for each file.
    std::string const report = json ? companion::report_json(files) : companion::report_text(files);
    std::fputs(report.c_str(), stdout);
    // The report is already out, so stopping at the first bad file loses nothing; one is enough
    // for status 1.
    for (companion::CheckedFile const& file : files)
        if (!file.result.good())
            return 1;
    return 0;
}

int run_preview(std::vector<std::string> const& arguments)
{
    Split const split_arguments = split(arguments);
    // Preview has no option of its own. A "--help" before any "--" was answered in main(), so
    // whatever is left in the options is unknown, and the first one is named.
    if (!split_arguments.options.empty())
        return usage_error("unknown option " + split_arguments.options[0], "preview");
    if (split_arguments.operands.size() != 1)
        return usage_error("preview takes one file", "preview");
    return companion::run_preview_of_logo_or_screen(split_arguments.operands[0]);
}

}

int main(int argc, char** argv)
{
    // Only make chooses colours, on threads.
    if (argc > 1 && std::string_view(argv[1]) == "make")
        companion::apply_thread_policy(argv);
    // When the thread policy restarts the program, the first process never gets here; the second
    // one does, with the same arguments.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty())
        return usage_error("no command given", nullptr);
    // A copy, not a reference: the erase below shifts the other arguments down, and a reference
    // would then name the first of them.
    std::string const command = arguments[0];
    arguments.erase(arguments.begin());

    // A row of the table. A new command needs a row here and a function with this signature that
    // returns the exit status; its help is then answered without further code.
    struct Command {
        std::string_view name;
        char const* help;
        int (*run)(std::vector<std::string> const&);
    };
    static Command const commands[] = {
        { "make", make_help, run_make },
        { "check", check_help, run_check },
        { "preview", preview_help, run_preview },
        { "extract", companion::extract_help, companion::run_extract },
    };
    for (Command const& entry : commands) {
        if (command != entry.name)
            continue;
        // Answered before the command runs, so its function need not know the help options, and no
        // disk image has to be ended on this way out.
        if (asks_for_help(arguments)) {
            std::fputs(entry.help, stdout);
            return 0;
        }
        // Held in a variable because the images must be ended after the command's work and before
        // the return, whether it succeeded or not.
        int const status = entry.run(arguments);
        // No daemon of a disk image, and no file of the run, is left.
        win32::end_images();
        return status;
    }
    // Reached when no name in the table matched. These words count only in first place, and what
    // follows them is ignored.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(general_help, stdout);
        return 0;
    }
    if (command == "--version") {
        // QUORVANE_VERSION has to be a string literal: the compiler joins it to the text before
        // it.
        std::puts("quorvane-logo " QUORVANE_VERSION);
        return 0;
    }
    return usage_error("unknown command " + command, nullptr);
}
