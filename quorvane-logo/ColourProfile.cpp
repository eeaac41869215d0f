// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/ColourProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace companion {

namespace {

// Converts pixels in place to sRGB with lcms2, or by plain arithmetic for CMYK without a profile.
// The caller's ProfiledPixels value decides both which colour space the profile must have and how
// lcms2 reads the four bytes of a pixel. All the tests come before the first write, so a
// conversion that returns false has left the picture untouched. The overload with warnings wraps
// the plain one and adds only the message. The lcms2 handles sit in unique_ptrs, so each early
// return releases them.
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// The grey level in the first byte and three bytes after it that the
// conversion passes over.
constexpr cmsUInt32Number grey_in_red = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);

// The colour space a profile must declare to be used on these pixels. Both CMYK kinds share one,
// since inversion is a matter of how the bytes are read, which format_of settles.
cmsColorSpaceSignature data_of(ProfiledPixels pixels)
{
    switch (pixels) {
    case ProfiledPixels::Rgba:
        return cmsSigRgbData;
    case ProfiledPixels::GreyInRed:
        return cmsSigGrayData;
    case ProfiledPixels::Cmyk:
    case ProfiledPixels::InvertedCmyk:
        return cmsSigCmykData;
    }
    return cmsSigRgbData;
}

// Must stay in step with data_of: a new kind of pixel needs a case in both. Each format here takes
// four bytes a pixel, which the row arithmetic in convert_to_srgb counts on.
cmsUInt32Number format_of(ProfiledPixels pixels)
{
    switch (pixels) {
    case ProfiledPixels::Rgba:
        return TYPE_RGBA_8;
    case ProfiledPixels::GreyInRed:
        return grey_in_red;
    case ProfiledPixels::Cmyk:
        return TYPE_CMYK_8;
    case ProfiledPixels::InvertedCmyk:
        return TYPE_CMYK_8_REV;
    }
    return TYPE_RGBA_8;
}

bool is_cmyk(ProfiledPixels pixels)
{
    return pixels == ProfiledPixels::Cmyk || pixels == ProfiledPixels::InvertedCmyk;
}

void make_opaque(vcl::PixelImage& image)
{
    for (std::size_t at = 3; at < image.rgba.size(); at += 4)
        image.rgba[at] = 255;
}

}

bool convert_to_srgb(std::span<std::uint8_t const> profile, ProfiledPixels pixels, vcl::PixelImage& image)
{
    // lcms2 takes the size as a 32-bit number, so a larger one would be cut down by the cast
    // below.
    if (profile.empty() || profile.size() > 0xFFFFFFFFu)
        return false;
    Profile source(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!source || cmsGetColorSpace(source.get()) != data_of(pixels))
        return false;
    // A device link or an abstract profile maps colours to colours, not the
    // picture's numbers to colours.
    cmsProfileClassSignature const kind = cmsGetDeviceClass(source.get());
    if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass)
        return false;
    Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb)
        return false;
    // Black-point compensation keeps the shadows of a print profile from
    // turning grey.
    Transform transform(cmsCreateTransform(source.get(), format_of(pixels), srgb.get(), TYPE_RGBA_8,
        INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION));
    // Declared after the two profiles, the transform is destroyed before them.
    if (!transform)
        return false;

    // A row at a time from a copy, so that the conversion never reads what
    // it has written; the alpha bytes of the output are left as they are.
    std::size_t const row_bytes = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> row(row_bytes);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* line = image.rgba.data() + static_cast<std::size_t>(y) * row_bytes;
        std::copy(line, line + row_bytes, row.begin());
        cmsDoTransform(transform.get(), row.data(), line, static_cast<cmsUInt32Number>(image.width));
    }
    // The fourth byte still holds the black ink, as the conversion leaves it alone. Read as alpha,
    // a pixel without black ink (0) would be fully transparent.
    if (is_cmyk(pixels))
        make_opaque(image);
    return true;
}

bool convert_to_srgb(std::span<std::uint8_t const> profile, ProfiledPixels pixels, vcl::PixelImage& image,
    PictureWarnings& warnings)
{
    bool const converted = convert_to_srgb(profile, pixels, image);
    // An empty profile brings no warning, since a picture without one has lost nothing. It also
    // keeps read_bmp from warning twice when embedded_profile has already reported a profile and
    // returned an empty span.
    if (!converted && !profile.empty())
        warnings.push_back(profile_left_out("it cannot be read or does not fit the picture's colours"));
    return converted;
}

std::string profile_left_out(std::string const& why)
{
    return "the picture's colour profile is left out (" + why + "): its colours are taken as sRGB";
}

// Multiplies the light each ink lets through by the light black lets through, rounded to the
// nearest level. Plain CMYK 0, 128, 255, 51 lets through 255, 127, 0 and 204, which gives red 204,
// green 102, blue 0.
void convert_cmyk_naively(ProfiledPixels pixels, vcl::PixelImage& image)
{
    bool const inverted = pixels == ProfiledPixels::InvertedCmyk;
    for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
        auto light = [&](std::size_t channel) {
            unsigned const value = image.rgba[at + channel];
            return inverted ? value : 255u - value;
        };
        // Kept apart because the three colours share it. The lambda reads the picture itself, so
        // the fourth byte may be set to 255 only after this.
        unsigned const black = light(3);
        for (std::size_t channel = 0; channel < 3; ++channel)
            image.rgba[at + channel] = static_cast<std::uint8_t>((light(channel) * black + 127) / 255);
        image.rgba[at + 3] = 255;
    }
}

}
