// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/JpegReader.h"

#include "quorvane-logo/ColourProfile.h"
#include "quorvane-logo/PictureLimits.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace companion {

namespace {

constexpr char kind[] = "JPEG";

// A progressive file of thousands of tiny scans makes libjpeg go over the
// whole picture for each; real files have a dozen or so.
constexpr int max_scans = 500;

// libjpeg's own buffers: the coefficients of the largest picture, four
// components of two bytes each a pixel, with room for its tables.
constexpr long max_library_memory = static_cast<long>(max_picture_pixels * 4 * 2 + 64 * 1024 * 1024);

// libjpeg reports errors by calling back; the handler jumps out with
// longjmp, past the library's frames. So everything the decode changes lives
// here, reached by pointer, and the functions that hold the jump point have
// no objects of their own to destroy.
struct Decode {
    jpeg_decompress_struct jpeg {};
    jpeg_error_mgr errors {};
    jpeg_progress_mgr progress {};
    std::jmp_buf jump {};
    bool created = false;
    bool cut_short = false;
    bool too_many_scans = false;
    std::string error;
    std::vector<std::uint8_t> profile;
    vcl::PixelImage image;
    std::vector<JSAMPROW> rows;
};

Decode& decode_of(j_common_ptr jpeg)
{
    return *static_cast<Decode*>(jpeg->client_data);
}

[[noreturn]] void on_error(j_common_ptr jpeg)
{
    Decode& decode = decode_of(jpeg);
    if (decode.error.empty()) {
        char message[JMSG_LENGTH_MAX] = {};
        jpeg->err->format_message(jpeg, message);
        decode.error = message;
    }
    std::longjmp(decode.jump, 1);
}

// Warnings are how libjpeg says the data is damaged while it goes on
// drawing something. Only bytes between segments, which the marker reader
// steps over, are harmless; every other warning ends the read, and the end
// of the data at once, before the rest of the picture is drawn as grey.
void on_message(j_common_ptr jpeg, int level)
{
    if (level >= 0)
        return; // trace messages
    int const code = jpeg->err->msg_code;
    if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC)
        return;
    if (code == JWRN_JPEG_EOF)
        decode_of(jpeg).cut_short = true;
    on_error(jpeg);
}

void on_progress(j_common_ptr jpeg)
{
    if (jpeg->is_decompressor == 0)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(jpeg);
    if (decompress->input_scan_number > max_scans) {
        decode_of(jpeg).too_many_scans = true;
        on_error(jpeg);
    }
}

void ignore_output(j_common_ptr)
{
}

bool read_header(Decode& decode, std::span<std::uint8_t const> bytes)
{
    if (setjmp(decode.jump))
        return false;
    jpeg_create_decompress(&decode.jpeg);
    decode.created = true;
    // Creating the decompressor cleared all but the error handler.
    decode.progress.progress_monitor = on_progress;
    decode.jpeg.progress = &decode.progress;
    decode.jpeg.mem->max_memory_to_use = max_library_memory;
    jpeg_mem_src(&decode.jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&decode.jpeg, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&decode.jpeg, TRUE);
    return true;
}

bool read_profile(Decode& decode)
{
    if (setjmp(decode.jump))
        return false;
    JOCTET* profile = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&decode.jpeg, &profile, &length)) {
        decode.profile.assign(profile, profile + length);
        std::free(profile);
    }
    return true;
}

bool start(Decode& decode)
{
    if (setjmp(decode.jump))
        return false;
    jpeg_start_decompress(&decode.jpeg);
    return true;
}

// The pixels' room is taken whole but used a few rows at a time: the
// system gives memory that is touched, so a file that claims a large
// picture and stops after a few rows costs only those rows.
bool read_rows(Decode& decode)
{
    if (setjmp(decode.jump))
        return false;
    std::size_t const row_bytes = std::size_t { decode.jpeg.output_width } * 4;
    while (decode.jpeg.output_scanline < decode.jpeg.output_height) {
        JDIMENSION const at = decode.jpeg.output_scanline;
        JDIMENSION const rows = std::min<JDIMENSION>(decode.jpeg.output_height - at, 16);
        decode.image.rgba.resize((std::size_t { at } + rows) * row_bytes);
        jpeg_read_scanlines(&decode.jpeg, decode.rows.data() + at, rows);
    }
    jpeg_finish_decompress(&decode.jpeg);
    return true;
}

class Decompressor {
public:
    explicit Decompressor(Decode& decode)
        : m_decode(decode)
    {
        decode.jpeg.err = jpeg_std_error(&decode.errors);
        decode.errors.error_exit = on_error;
        decode.errors.emit_message = on_message;
        decode.errors.output_message = ignore_output;
        decode.jpeg.client_data = &decode;
    }
    ~Decompressor()
    {
        if (m_decode.created)
            jpeg_destroy_decompress(&m_decode.jpeg);
    }
    Decompressor(Decompressor const&) = delete;
    Decompressor& operator=(Decompressor const&) = delete;

private:
    Decode& m_decode;
};

[[noreturn]] void refuse_broken(Decode const& decode, std::string const& name)
{
    // A frame whose size is known is refused for it first: a hostile file
    // is best told by its claim.
    if (decode.jpeg.image_width != 0 && decode.jpeg.image_height != 0)
        check_declared_size(kind, name, decode.jpeg.image_width, decode.jpeg.image_height);
    if (decode.cut_short)
        refuse_picture(kind, name, "the file is cut short");
    if (decode.too_many_scans)
        refuse_picture(kind, name, "it has more than " + std::to_string(max_scans) + " scans");
    refuse_picture(kind, name, "the file is damaged (" + decode.error + ")");
}

}

vcl::PixelImage read_jpeg(std::span<std::uint8_t const> bytes, std::string const& name)
{
    auto decode = std::make_unique<Decode>();
    Decompressor const decompressor(*decode);
    if (!read_header(*decode, bytes))
        refuse_broken(*decode, name);
    jpeg_decompress_struct& jpeg = decode->jpeg;
    check_declared_size(kind, name, jpeg.image_width, jpeg.image_height);
    if (!read_profile(*decode))
        refuse_broken(*decode, name);

    bool const cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    switch (jpeg.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        jpeg.out_color_space = JCS_EXT_RGBA;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        jpeg.out_color_space = JCS_CMYK;
        break;
    default:
        refuse_picture(kind, name, "its colours are of a kind not read (" + std::to_string(jpeg.num_components)
                + " components of unknown meaning)");
    }
    if (!start(*decode))
        refuse_broken(*decode, name);
    if (jpeg.output_width != jpeg.image_width || jpeg.output_height != jpeg.image_height
        || jpeg.output_components != 4)
        refuse_picture(kind, name, "libjpeg gave an unexpected layout");

    decode->image.width = static_cast<int>(jpeg.output_width);
    decode->image.height = static_cast<int>(jpeg.output_height);
    decode->image.rgba.reserve(std::size_t { jpeg.output_width } * jpeg.output_height * 4);
    // The reserved room does not move as the rows fill it.
    decode->rows.resize(jpeg.output_height);
    for (JDIMENSION y = 0; y < jpeg.output_height; ++y)
        decode->rows[y] = decode->image.rgba.data() + std::size_t { y } * jpeg.output_width * 4;
    if (!read_rows(*decode))
        refuse_broken(*decode, name);

    if (cmyk) {
        ProfiledPixels const inks = jpeg.saw_Adobe_marker ? ProfiledPixels::InvertedCmyk : ProfiledPixels::Cmyk;
        if (!convert_to_srgb(decode->profile, inks, decode->image))
            convert_cmyk_naively(inks, decode->image);
    } else {
        bool const grey = jpeg.jpeg_color_space == JCS_GRAYSCALE;
        convert_to_srgb(decode->profile, grey ? ProfiledPixels::GreyInRed : ProfiledPixels::Rgba, decode->image);
    }
    return std::move(decode->image);
}

}
