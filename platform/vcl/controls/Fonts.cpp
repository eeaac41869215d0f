// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the fonts of the program's windows.
#include "platform/vcl/controls/Fonts.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace vcl {

namespace {

constexpr Fl_Font RegularFace = FL_FREE_FONT;
constexpr Fl_Font BoldFace = FL_FREE_FONT + 1;

constexpr char const* BitmapFamily = "MS Sans Serif";

// Where Wine's fonts are found: Debian's fonts-wine first, then the places
// other Wine packages put them.
constexpr std::array<char const*, 4> BitmapFontFiles { {
    "/usr/share/wine/fonts/ms_sans_serif.ttf",
    "/usr/share/fonts/wine/ms_sans_serif.ttf",
    "/usr/lib/wine/fonts/ms_sans_serif.ttf",
    "/opt/wine-stable/share/wine/fonts/ms_sans_serif.ttf",
} };

// The strikes of the bitmap font: the character height Windows asks for
// (the negative font height) and the cell height of the strike that has it.
struct Strike {
    int character_height;
    int cell_height;
};
constexpr std::array<Strike, 3> BitmapStrikes { {
    { 11, 13 },
    { 13, 16 },
    { 16, 20 },
} };

// Outline fonts of the same build, in order of likeness; fontconfig takes
// the first one installed.
constexpr char const* OutlineFamilies = "Microsoft Sans Serif,Liberation Sans,Arimo,Nimbus Sans,Arial,DejaVu Sans";

// Fontconfig leaves bitmap fonts out by default; this lets the one family
// the windows are drawn with in.
constexpr char const* AcceptBitmapFamily = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <acceptfont>
      <pattern><patelt name="family"><string>MS Sans Serif</string></patelt></pattern>
    </acceptfont>
  </selectfont>
</fontconfig>
)";

bool g_installed = false;
bool g_bitmap_font = false;

bool file_exists(char const* path)
{
    struct stat status { };
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// Whether fontconfig now answers a request for the family with the file
// that was added, rather than with a substitute.
bool family_resolves_to(char const* file)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(BitmapFamily));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, BitmapStrikes[0].cell_height);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool resolves = false;
    if (match) {
        FcChar8* matched_file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &matched_file) == FcResultMatch)
            resolves = std::string(reinterpret_cast<char const*>(matched_file)) == file;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return resolves;
}

bool add_bitmap_font()
{
    FcConfig* config = FcConfigGetCurrent();
    if (!config)
        return false;
    for (char const* file : BitmapFontFiles) {
        if (!file_exists(file))
            continue;
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<FcChar8 const*>(AcceptBitmapFamily), FcFalse);
        if (FcConfigAppFontAddFile(config, reinterpret_cast<FcChar8 const*>(file)) && family_resolves_to(file))
            return true;
    }
    return false;
}

}

void InstallApplicationFonts()
{
    if (g_installed)
        return;
    g_installed = true;
    g_bitmap_font = add_bitmap_font();
    // FLTK's Xft names carry the style in their first character.
    static std::string const regular = std::string(" ") + (g_bitmap_font ? BitmapFamily : OutlineFamilies);
    static std::string const bold = std::string("B") + (g_bitmap_font ? BitmapFamily : OutlineFamilies);
    Fl::set_font(RegularFace, regular.c_str());
    Fl::set_font(BoldFace, bold.c_str());
}

FontSpec MsSansSerif(int height, bool bold)
{
    InstallApplicationFonts();
    Fl_Font const face = bold ? BoldFace : RegularFace;
    if (!g_bitmap_font) {
        // An outline font's pixel size is its character height; a positive
        // Windows height is the cell, about a fifth taller.
        int const character_height = height < 0 ? -height : height * 4 / 5;
        return { face, character_height > 0 ? character_height : BitmapStrikes[0].character_height };
    }
    // As Windows does with a bitmap font, take the largest strike that is
    // not taller than asked, or the smallest when all are.
    Strike chosen = BitmapStrikes[0];
    for (Strike const& strike : BitmapStrikes) {
        int const size = height < 0 ? strike.character_height : strike.cell_height;
        if (size <= std::abs(height))
            chosen = strike;
    }
    return { face, chosen.cell_height };
}

}
