// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the baseline of the start-up: a bare FLTK window that reads
// three bitmaps with FLTK's own reader and shows them in boxes of the main
// window's size and place.
//
//     quorvane-bare-window TITLE MENU_HEIGHT FILE1 FILE2 FILE3
#include <FL/Fl.H>
#include <FL/Fl_BMP_Image.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s TITLE MENU_HEIGHT FILE1 FILE2 FILE3\n", argv[0]);
        return 2;
    }
    int const menu = std::atoi(argv[2]);
    struct Place {
        int x, w;
    };
    Place const places[] = { { 16, 153 }, { 184, 161 }, { 360, 161 } };
    Fl_Double_Window window(528, 384 + menu, argv[1]);
    for (int i = 0; i < 3; ++i) {
        auto* box = new Fl_Box(places[i].x, 192 + menu, places[i].w, 161);
        Fl_BMP_Image bitmap(argv[3 + i]);
        if (bitmap.w() > 0)
            box->image(bitmap.copy(places[i].w, 161));
    }
    window.end();
    window.show();
    return Fl::run();
}
