// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/PngReader.h"

#include "quorvane-logo/ColourProfile.h"
#include "quorvane-logo/PictureLimits.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace companion {

namespace {

constexpr char kind[] = "PNG";

// The most deflate can shrink data: a match of 258 bytes in two bits.
constexpr std::uint64_t deflate_max_ratio = 1032;

// libpng reports errors by calling back and jumping out of itself with
// longjmp, past any C++ frame in between. So everything the decode changes
// lives here, reached by pointer, and the function that holds the jump
// point has no objects of its own to destroy.
struct Decode {
    std::span<std::uint8_t const> bytes;
    std::size_t read_at = 0;
    bool cut_short = false;
    std::string error;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int channels = 0;
    bool interlaced = false;
    bool size_known = false;
    std::vector<std::uint8_t> profile;
    vcl::PixelImage image;
    std::vector<png_bytep> rows;
};

void on_error(png_structp png, png_const_charp message)
{
    auto* decode = static_cast<Decode*>(png_get_error_ptr(png));
    if (decode->error.empty())
        decode->error = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp)
{
    // A damaged ancillary chunk is dropped, with a warning nobody needs.
}

void read_bytes(png_structp png, png_bytep out, std::size_t length)
{
    auto* decode = static_cast<Decode*>(png_get_io_ptr(png));
    if (length > decode->bytes.size() - decode->read_at) {
        decode->cut_short = true;
        png_error(png, "the file is cut short");
    }
    std::memcpy(out, decode->bytes.data() + decode->read_at, length);
    decode->read_at += length;
}

// Reads the header and everything before the pixels. False when libpng
// gave up.
bool read_header(Decode& decode)
{
    if (setjmp(png_jmpbuf(decode.png)))
        return false;
    png_set_read_fn(decode.png, &decode, read_bytes);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Nearly every change a fuzzer makes would fail a checksum, and the
    // search would never get past them.
    png_set_crc_action(decode.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(decode.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_set_user_limits(decode.png, static_cast<png_uint_32>(max_picture_side),
        static_cast<png_uint_32>(max_picture_side));
    png_read_info(decode.png, decode.info);
    decode.width = png_get_image_width(decode.png, decode.info);
    decode.height = png_get_image_height(decode.png, decode.info);
    decode.bit_depth = png_get_bit_depth(decode.png, decode.info);
    decode.colour_type = png_get_color_type(decode.png, decode.info);
    decode.channels = png_get_channels(decode.png, decode.info);
    decode.interlaced = png_get_interlace_type(decode.png, decode.info) != PNG_INTERLACE_NONE;
    decode.size_known = true;

    png_charp profile_name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 profile_length = 0;
    int compression = 0;
    if (png_get_iCCP(decode.png, decode.info, &profile_name, &compression, &profile, &profile_length) != 0
        && profile != nullptr)
        decode.profile.assign(profile, profile + profile_length);

    // Whatever the file holds, 8-bit red, green, blue and alpha come out.
    png_set_expand(decode.png);
    png_set_scale_16(decode.png);
    png_set_gray_to_rgb(decode.png);
    if ((decode.colour_type & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(decode.png, decode.info, PNG_INFO_tRNS) == 0)
        png_set_filler(decode.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(decode.png);
    png_read_update_info(decode.png, decode.info);
    if (png_get_rowbytes(decode.png, decode.info) != std::size_t { decode.width } * 4)
        png_error(decode.png, "unexpected row layout");
    return true;
}

// Reads the pixels into the rows and the chunks after them up to IEND.
// An interlaced picture's passes each go over all of it, so its room is
// made whole at the start; otherwise the room is reserved and used a row at
// a time, as the system gives memory that is touched, so a file that claims
// a large picture and stops early costs only the rows it has.
bool read_pixels(Decode& decode)
{
    if (setjmp(png_jmpbuf(decode.png)))
        return false;
    if (decode.interlaced) {
        png_read_image(decode.png, decode.rows.data());
    } else {
        std::size_t const row_bytes = std::size_t { decode.width } * 4;
        for (png_uint_32 y = 0; y < decode.height; ++y) {
            decode.image.rgba.resize((std::size_t { y } + 1) * row_bytes);
            png_read_row(decode.png, decode.rows[y], nullptr);
        }
    }
    png_read_end(decode.png, nullptr);
    return true;
}

std::uint32_t big_endian_u32(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return std::uint32_t { bytes[at] } << 24 | std::uint32_t { bytes[at + 1] } << 16
        | std::uint32_t { bytes[at + 2] } << 8 | bytes[at + 3];
}

class ReadStruct {
public:
    explicit ReadStruct(Decode& decode)
        : m_decode(decode)
    {
        decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, on_error, on_warning);
        if (decode.png)
            decode.info = png_create_info_struct(decode.png);
    }
    ~ReadStruct() { png_destroy_read_struct(&m_decode.png, &m_decode.info, nullptr); }
    ReadStruct(ReadStruct const&) = delete;
    ReadStruct& operator=(ReadStruct const&) = delete;

private:
    Decode& m_decode;
};

[[noreturn]] void refuse_broken(Decode const& decode, std::string const& name)
{
    if (decode.cut_short)
        refuse_picture(kind, name, "the file is cut short");
    refuse_picture(kind, name, "the file is damaged (" + decode.error + ")");
}

}

vcl::PixelImage read_png(std::span<std::uint8_t const> bytes, std::string const& name)
{
    PictureWarnings warnings;
    return read_png(bytes, name, warnings);
}

vcl::PixelImage read_png(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings)
{
    // The header chunk comes first and has a fixed place; its size is
    // checked before libpng sees the file, as a damaged header would
    // otherwise hide a hostile size behind another message.
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0)
        check_declared_size(kind, name, big_endian_u32(bytes, 16), big_endian_u32(bytes, 20));

    Decode decode;
    decode.bytes = bytes;
    ReadStruct const read_struct(decode);
    if (!decode.png || !decode.info)
        refuse_picture(kind, name, "out of memory");
    if (!read_header(decode)) {
        if (decode.size_known)
            check_declared_size(kind, name, decode.width, decode.height);
        refuse_broken(decode, name);
    }
    check_declared_size(kind, name, decode.width, decode.height);
    std::uint64_t const stored_bits = std::uint64_t { decode.width } * decode.height
        * static_cast<std::uint64_t>(decode.bit_depth) * static_cast<std::uint64_t>(decode.channels);
    check_room_for_pixels(kind, name, decode.width, decode.height, bytes.size(),
        stored_bits / 8 / deflate_max_ratio);

    if (decode.interlaced) {
        decode.image = blank_picture(decode.width, decode.height);
    } else {
        decode.image.width = static_cast<int>(decode.width);
        decode.image.height = static_cast<int>(decode.height);
        decode.image.rgba.reserve(std::size_t { decode.width } * decode.height * 4);
    }
    // The reserved room does not move as the rows fill it.
    decode.rows.resize(decode.height);
    for (png_uint_32 y = 0; y < decode.height; ++y)
        decode.rows[y] = decode.image.rgba.data() + std::size_t { y } * decode.width * 4;
    if (!read_pixels(decode))
        refuse_broken(decode, name);

    bool const grey = (decode.colour_type & PNG_COLOR_MASK_COLOR) == 0;
    convert_to_srgb(decode.profile, grey ? ProfiledPixels::GreyInRed : ProfiledPixels::Rgba, decode.image, warnings);
    return std::move(decode.image);
}

}
