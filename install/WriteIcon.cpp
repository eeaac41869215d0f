// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - writes the program's icon as PNG files for the desktop.
//
//     quorvane-write-icon FOLDER
//
// The icon is drawn in code for the windows; this gives the desktop entry
// the same picture, at each size of the hicolor theme, in FOLDER/NxN/apps.
#include "install/IconTheme.h"
#include "ui/ApplicationIcon.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string const failure = desktop::WriteIconTheme(ui::ApplicationIcon(), argv[1], "quorvane");
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], failure.c_str());
        return 1;
    }
    return 0;
}
