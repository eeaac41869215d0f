// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-srgb-profile OUT.icc: writes lcms2's sRGB profile, so that the
// comparison of logos with ImageMagick can turn a picture with a profile
// of its own into sRGB, as quorvane-logo make does, for the reference and
// for the peers alike.
#include <cstdio>
#include <lcms2.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: quorvane-srgb-profile OUT.icc\n", stderr);
        return 2;
    }
    cmsHPROFILE const profile = cmsCreate_sRGBProfile();
    bool const saved = profile != nullptr && cmsSaveProfileToFile(profile, argv[1]);
    if (profile != nullptr)
        cmsCloseProfile(profile);
    if (!saved) {
        std::fprintf(stderr, "quorvane-srgb-profile: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
