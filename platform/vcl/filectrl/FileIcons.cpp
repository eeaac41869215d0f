// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the small pictures of the file controls.
#include "platform/vcl/filectrl/FileIcons.h"

#include <FL/Fl_Pixmap.H>

namespace vcl {

namespace {

// Each picture uses these colours of the 16-colour screen; a space is
// transparent.
#define QUORVANE_ICON_COLOURS                                                                    \
    "  c None", "k c #000000", "g c #808080", "s c #C0C0C0", "w c #FFFFFF", "y c #FFFF00",       \
        "o c #808000", "G c #00FF00", "e c #008000", "t c #008080", "n c #000080", "c c #00FFFF"

// The first string of an XPM picture: 16 wide, 16 high, 12 colours, 1 character a pixel. The count
// has to match the colour strings above, or the reader would take picture rows for colours. Each
// picture is thus 1 + 12 + 16 = 29 strings, and a picture need not use all the colours.
#define QUORVANE_ICON_HEADER "16 16 12 1", QUORVANE_ICON_COLOURS

// The case fills rows 4 to 11, counted from 0, as in the removable and CD-ROM pictures, so these
// drives line up in a list. The green pair is its light.
char const* const fixed_drive[] = {
    QUORVANE_ICON_HEADER,
    "                ",
    "                ",
    "                ",
    "                ",
    "   kkkkkkkkkkkk ",
    "  kwwwwwwwwwwgk ",
    " kwwwwwwwwwwgkk ",
    "kkkkkkkkkkkkkgk ",
    "kwsssssssssskgk ",
    "kwsssssssGGskk  ",
    "kgggggggggggk   ",
    "kkkkkkkkkkkkk   ",
    "                ",
    "                ",
    "                ",
    "                ",
};

// The same case as the fixed drive, told apart by the dark slot in front and the lack of a green
// light.
char const* const removable_drive[] = {
    QUORVANE_ICON_HEADER,
    "                ",
    "                ",
    "                ",
    "                ",
    "   kkkkkkkkkkkk ",
    "  kwwwwwwwwwwgk ",
    " kwwwwwwwwwwgkk ",
    "kkkkkkkkkkkkkgk ",
    "kwsskkkkkkkskgk ",
    "kwsssssssssgkk  ",
    "kgggggggggggk   ",
    "kkkkkkkkkkkkk   ",
    "                ",
    "                ",
    "                ",
    "                ",
};

// The disc takes rows 1 to 3, which the other cases leave blank, so the case itself need not move.
char const* const cd_rom_drive[] = {
    QUORVANE_ICON_HEADER,
    "                ",
    "     kkkkkk     ",
    "   kkwwcwwskk   ",
    "  kwwwwkkwwsssk ",
    "   kkkkkkkkkkkk ",
    "  kwwwwwwwwwwgk ",
    " kwwwwwwwwwwgkk ",
    "kkkkkkkkkkkkkgk ",
    "kwssgggggsssk k ",
    "kwsssssssGGskk  ",
    "kgggggggggggk   ",
    "kkkkkkkkkkkkk   ",
    "                ",
    "                ",
    "                ",
    "                ",
};

// The fixed drive moved up two rows, to rows 2 to 9, which makes room for the green cable in rows
// 10 to 14.
char const* const remote_drive[] = {
    QUORVANE_ICON_HEADER,
    "                ",
    "                ",
    "   kkkkkkkkkkkk ",
    "  kwwwwwwwwwwgk ",
    " kwwwwwwwwwwgkk ",
    "kkkkkkkkkkkkkgk ",
    "kwsssssssssskgk ",
    "kwsssssssGGskk  ",
    "kgggggggggggk   ",
    "kkkkkkkkkkkkk   ",
    "      kek       ",
    "      kek       ",
    "kkkkkkkekkkkkkkk",
    "eeeeeeeeeeeeeeee",
    "kkkkkkkkkkkkkkkk",
    "                ",
};

// A green board with pins in place of a case, so it cannot be mistaken for a disk at this size.
char const* const ram_drive[] = {
    QUORVANE_ICON_HEADER,
    "                ",
    "                ",
    "                ",
    "                ",
    " kkkkkkkkkkkkkk ",
    " keeeeeeeeeeeek ",
    " kekkekkekkekek ",
    " kekkekkekkekek ",
    " kekkekkekkekek ",
    " keeeeeeeeeeeek ",
    " kkkkkkkkkkkkkk ",
    "  o o o o o o   ",
    "  o o o o o o   ",
    "                ",
    "                ",
    "                ",
};

// The tab in rows 2 and 3 is the same as the closed folder's, so it stays in place when a line
// changes from one picture to the other.
char const* const open_folder[] = {
    QUORVANE_ICON_HEADER,
    "                ",
    "                ",
    "  ggggg         ",
    " gwyyyyg        ",
    "gwyyyyyyggggggg ",
    "gwyyyyyyyyyyyyg ",
    "gwyyykkkkkkkkkkk",
    "gwyykyyyyyyyyyyk",
    "gwykyyyyyyyyyyk ",
    "gwkyyyyyyyyyyyk ",
    "gkyyyyyyyyyyyk  ",
    "kyyyyyyyyyyyyk  ",
    "kkkkkkkkkkkkkk  ",
    "                ",
    "                ",
    "                ",
};

// Its shadow ends at column 14, while the open folder's flap reaches column 15; both have to keep
// to 16 characters a row.
char const* const closed_folder[] = {
    QUORVANE_ICON_HEADER,
    "                ",
    "                ",
    "  ggggg         ",
    " gwyyyyg        ",
    "gggggggggggggg  ",
    "gwwwwwwwwwwwwgk ",
    "gwyyyyyyyyyyygk ",
    "gwyyyyyyyyyyygk ",
    "gwyyyyyyyyyyygk ",
    "gwyyyyyyyyyyygk ",
    "gwyyyyyyyyyyygk ",
    "gwyyyyyyyyyyygk ",
    "ggggggggggggggk ",
    " kkkkkkkkkkkkkk ",
    "                ",
    "                ",
};

#undef QUORVANE_ICON_HEADER
#undef QUORVANE_ICON_COLOURS

// The pixmaps are made together on the first call and last until the program ends, so the
// reference stays good. Fl_Pixmap keeps a pointer to the strings instead of copying them, which
// works because the arrays are static too.
Fl_Pixmap& pixmap_of(FileIcon icon)
{
    static Fl_Pixmap fixed(fixed_drive);
    static Fl_Pixmap removable(removable_drive);
    static Fl_Pixmap cd_rom(cd_rom_drive);
    static Fl_Pixmap remote(remote_drive);
    static Fl_Pixmap ram(ram_drive);
    static Fl_Pixmap opened(open_folder);
    static Fl_Pixmap closed(closed_folder);
    switch (icon) {
    case FileIcon::RemovableDrive: return removable;
    case FileIcon::CdRomDrive: return cd_rom;
    case FileIcon::RemoteDrive: return remote;
    case FileIcon::RamDrive: return ram;
    case FileIcon::OpenFolder: return opened;
    case FileIcon::ClosedFolder: return closed;
    // Listed without a default label, so a compiler can warn when a new FileIcon has no picture.
    // NoIcon is here only to complete the list: draw_file_icon() stops it earlier.
    case FileIcon::FixedDrive:
    case FileIcon::NoIcon: break;
    }
    return fixed;
}

}

FileIcon icon_of_drive_type(UINT type)
{
    switch (type) {
    case DRIVE_REMOVABLE: return FileIcon::RemovableDrive;
    case DRIVE_CDROM: return FileIcon::CdRomDrive;
    case DRIVE_REMOTE: return FileIcon::RemoteDrive;
    case DRIVE_RAMDISK: return FileIcon::RamDrive;
    // Also takes in the types for an unknown drive and for a missing root, so a drive always gets
    // a picture.
    default: return FileIcon::FixedDrive;
    }
}

// The transparent pixels leave what is already there, so the caller fills the background first; a
// highlighted line then shows through round the picture.
void draw_file_icon(FileIcon icon, int x, int y)
{
    if (icon != FileIcon::NoIcon)
        pixmap_of(icon).draw(x, y);
}

}
