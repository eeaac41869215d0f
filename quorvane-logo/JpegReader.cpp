// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/JpegReader.h"

#include "quorvane-logo/ColourProfile.h"
#include "quorvane-logo/PictureLimits.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace companion {

namespace {

constexpr char kind[] = "JPEG";

// A progressive file of thousands of tiny scans makes libjpeg go over the
// whole picture for each; real files have a dozen or so, in which each
// colour component is in ten scans at most. The scans are counted in the
// file's markers before anything is decoded, so a file of too many is
// refused at once: the work of a decode is bounded by the picture's size
// times max_scans_a_component.
constexpr int max_scans = 500;
constexpr int max_scans_a_component = 64;

// libjpeg's own buffers: the coefficients of the largest picture, four
// components of two bytes each a pixel, with room for its tables.
constexpr long max_library_memory = static_cast<long>(max_picture_pixels * 4 * 2 + 64 * 1024 * 1024);

// The scans a file's markers hold, counted without decoding: the most that
// one colour component is in, and all of them. A segment that runs past the
// end stops the count, with what was counted; libjpeg tells the damage.
struct ScanCount {
    int most_of_a_component = 0;
    int all = 0;
};

ScanCount count_scans(std::span<std::uint8_t const> bytes)
{
    ScanCount count;
    std::array<int, 256> of_component {};
    std::size_t at = 2; // past the start of image
    std::size_t const size = bytes.size();
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) {
            ++at; // a stray byte between segments
            continue;
        }
        std::uint8_t const marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // a fill byte
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            break; // end of image
        if (marker == 0x01 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // markers with no segment
        if (at + 2 > size)
            break;
        std::size_t const length = std::size_t { bytes[at] } << 8 | bytes[at + 1];
        if (length < 2 || at + length > size)
            break;
        if (marker == 0xDA && length >= 3) {
            std::size_t const components = bytes[at + 2];
            ++count.all;
            for (std::size_t i = 0; i < components && 3 + 2 * i < length; ++i) {
                int& scans = of_component[bytes[at + 3 + 2 * i]];
                ++scans;
                count.most_of_a_component = std::max(count.most_of_a_component, scans);
            }
            at += length;
            // The entropy-coded data runs to the next marker that is not a
            // stuffed byte or a restart.
            while (at + 1 < size) {
                auto const* found = static_cast<std::uint8_t const*>(std::memchr(bytes.data() + at, 0xFF, size - at - 1));
                if (!found) {
                    at = size;
                    break;
                }
                at = static_cast<std::size_t>(found - bytes.data());
                std::uint8_t const next = bytes[at + 1];
                if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
                    at += next == 0xFF ? 1 : 2;
                    continue;
                }
                break;
            }
            continue;
        }
        at += length;
    }
    return count;
}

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
    bool profile_damaged = false;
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
    if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM)
        return;
    if (code == JWRN_BOGUS_ICC) {
        decode_of(jpeg).profile_damaged = true;
        return;
    }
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
    PictureWarnings warnings;
    return read_jpeg(bytes, name, warnings);
}

vcl::PixelImage read_jpeg(std::span<std::uint8_t const> bytes, std::string const& name, PictureWarnings& warnings)
{
    auto decode = std::make_unique<Decode>();
    Decompressor const decompressor(*decode);
    if (!read_header(*decode, bytes))
        refuse_broken(*decode, name);
    jpeg_decompress_struct& jpeg = decode->jpeg;
    check_declared_size(kind, name, jpeg.image_width, jpeg.image_height);
    ScanCount const scans = count_scans(bytes);
    if (scans.most_of_a_component > max_scans_a_component)
        refuse_picture(kind, name,
            "one of its colours is in " + std::to_string(scans.most_of_a_component) + " scans, more than the "
                + std::to_string(max_scans_a_component) + " read (each would go over the whole picture again)");
    if (scans.all > max_scans)
        refuse_picture(kind, name, "it has more than " + std::to_string(max_scans) + " scans");
    // A damaged profile (chunks numbered wrong, one missing) loses only the
    // colours' meaning: the picture is read without it, as viewers show it.
    if (!read_profile(*decode) || decode->profile_damaged) {
        decode->profile.clear();
        decode->error.clear();
        warnings.push_back(profile_left_out("its chunks in the file are damaged"));
    }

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
        if (!convert_to_srgb(decode->profile, inks, decode->image, warnings))
            convert_cmyk_naively(inks, decode->image);
    } else {
        bool const grey = jpeg.jpeg_color_space == JCS_GRAYSCALE;
        convert_to_srgb(decode->profile, grey ? ProfiledPixels::GreyInRed : ProfiledPixels::Rgba, decode->image, warnings);
    }
    return std::move(decode->image);
}

}
