// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - what a disk holds, looked at through the program's
// own Windows file layer, as drive c: of a drive map of its own.
//
// A disk is a Windows 95, 98 or ME system when its c: holds the system's
// own start file, IO.SYS (WINBOOT.SYS where a boot manager renamed it),
// beside a WINDOWS folder. Nothing on the disk is written: the files are
// only listed and read. The drive map of this process is replaced: the
// launcher's programs have no other use for one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct DiskLook {
    enum class Kind {
        // c: holds a Windows 95/98/ME system.
        Windows9x,
        // c: can be read and holds no such system.
        OtherSystem,
        // The disk cannot be read as a drive: `problem` says why.
        Unreadable,
    };
    Kind kind = Kind::Unreadable;
    std::string problem;
    // The volume label (UTF-8), empty without one.
    std::string label;
    // "IO.SYS" or "WINBOOT.SYS", as the disk spells it.
    std::string system_file;
    // Which of c:\logo.sys, c:\windows\logow.sys, c:\windows\logos.sys it has.
    bool logo_sys = false;
    bool logow_sys = false;
    bool logos_sys = false;
    // Another program holds the image (a running virtual machine): who,
    // in words ("qemu-system-i386 (process 4242) holds a lock on it").
    std::optional<std::string> in_use;
};

// Looks at the disk at the host path `path`: an image file or a folder.
DiskLook look_at_disk(std::string const& path);

// Whether the host path can be drive c: at all: a folder, or an image file
// the layer reads. The reason in words (UTF-8) when it cannot.
std::optional<std::string> why_not_a_drive(std::string const& path);

// The start-up screen of the disk last looked at: its c:\logo.sys, else
// the screen built into its system file; a bitmap file's bytes, or nothing
// when it has neither. Raises rtl::Exception when a file cannot be read.
std::optional<std::vector<std::uint8_t>> start_up_screen(DiskLook const& look);

}
