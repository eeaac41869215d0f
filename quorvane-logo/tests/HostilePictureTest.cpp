// SPDX-License-Identifier: GPL-3.0-or-later
// Files that lie: sizes no picture could have, a few bytes that claim
// millions of pixels, stray bytes, and sound pictures cut short. Each is
// refused, for the reason it has, before any work on its pixels.
#include "quorvane-logo/BmpReader.h"
#include "quorvane-logo/JpegReader.h"
#include "quorvane-logo/PictureReader.h"
#include "quorvane-logo/testing/PictureFiles.h"
#include "quorvane-logo/tests/TestFiles.h"

#include "platform/vcl/graphics/testing/BitmapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace companion;
using companion::testing::Bytes;

// The channels go in row by row, four bytes a pixel, so rgba ends up holding width x height x 4
// bytes. The first channel follows the column and the second the row, while the other two are
// fixed: pixel (10, 4) becomes 50, 12, 128, 255. From column 52 on the first channel starts again,
// as 260 % 256 is 4.
vcl::PixelImage grey_picture(int width, int height)
{
    vcl::PixelImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel : { x * 5 % 256, y * 3 % 256, 128, 255 })
                image.rgba.push_back(static_cast<std::uint8_t>(channel));
    return image;
}

Bytes bytes_of(std::string const& text)
{
    return Bytes(text.begin(), text.end());
}

// The bytes come in by value, so the sound picture they are taken from stays whole for the next
// case. The length must not exceed the size, or resize would pad with zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

// Gives the offset of the first match at or after `from`. A missing pattern fails the test but
// does not stop it: the result is then bytes.size(), which the put functions turn into an
// out_of_range exception through at().
std::size_t find(Bytes const& bytes, Bytes const& what, std::size_t from = 0)
{
    auto const at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), what.begin(), what.end());
    EXPECT_NE(at, bytes.end()) << "the fixture lacks what it changes";
    return static_cast<std::size_t>(at - bytes.begin());
}

// The high byte goes first, as JPEG stores its numbers: 40000 is 0x9C40 and becomes 9C 40. The
// bytes must already exist, since at() throws rather than growing the vector.
void put_u16_big_endian(Bytes& bytes, std::size_t at, unsigned value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

// The shift runs 24, 16, 8, 0, so the highest byte lands at `at`, the order PNG uses.
void put_u32_big_endian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The CRC-32 of PNG chunks, bit by bit.
std::uint32_t crc32_of(Bytes const& bytes, std::size_t from, std::size_t length)
{
    // PNG's checksum starts from all ones and is inverted at the end; leaving out either step
    // gives a value that no PNG reader accepts.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + length; ++i) {
        crc ^= bytes[i];
        // Each bit shifts the sum right by one. 0u - (crc & 1) is all ones when the bit shifted
        // out is 1 and zero otherwise, so the polynomial is applied only in the first case,
        // without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG whose header claims another size, with a header CRC that fits it.
Bytes png_claiming(std::uint32_t width, std::uint32_t height, Bytes png)
{
    // After the 8-byte signature come the chunk's length at 8, its type at 12, the width at 16,
    // the height at 20, five more bytes and the CRC at 29. The CRC covers the type and the 13 data
    // bytes, 17 in all from offset 12, so it has to be worked out after both sizes are in place.
    put_u32_big_endian(png, 16, width);
    put_u32_big_endian(png, 20, height);
    put_u32_big_endian(png, 29, crc32_of(png, 12, 17));
    return png;
}

// A JPEG whose frame claims another size.
Bytes jpeg_claiming(unsigned width, unsigned height, Bytes jpeg)
{
    // FF C0 marks a baseline frame, so this does not serve for a progressive JPEG. Behind the two
    // marker bytes come a two-byte length and one byte of precision, which puts the height at 5
    // and the width, second in a JPEG, at 7.
    std::size_t const frame = find(jpeg, { 0xFF, 0xC0 });
    put_u16_big_endian(jpeg, frame + 5, height);
    put_u16_big_endian(jpeg, frame + 7, width);
    return jpeg;
}

// A GIF's header and logical screen without a colour table.
Bytes gif_screen(unsigned width, unsigned height)
{
    // GIF sizes are stored low byte first: 8192 is 0x2000 and becomes 00 20. The first of the
    // three closing zeros holds the flags, and zero there means that no colour table follows, so
    // the next block starts at offset 13.
    return { 'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0, 0, 0 };
}

Bytes gif_image_descriptor(unsigned width, unsigned height)
{
    // 0x2C opens the descriptor, and the four zeros place the image at the screen's top left
    // corner. The last zero says that there is no local colour table, so the image data follows at
    // once.
    return { 0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0 };
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (Bytes const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes bitmap_claiming(std::int32_t width, std::int32_t height, std::uint32_t header_size)
{
    // A sound 4 x 4 bitmap is the base, and just its width at 18 and height at 22 are overwritten,
    // so the file keeps the few pixels of the small picture whatever it claims. Negative sizes go
    // in as two's complement: -40000 becomes 0xFFFF63C0, and a negative height means the top row
    // comes first.
    Bytes bitmap = companion::testing::with_later_info_header(vcl::testing::build_bitmap(4, 4, [](int, int) { return 1; }),
        header_size);
    companion::testing::put_u32_at(bitmap, 18, static_cast<std::uint32_t>(width));
    companion::testing::put_u32_at(bitmap, 22, static_cast<std::uint32_t>(height));
    return bitmap;
}

// An 8-bit run-length bitmap of the size with two colours and the stream.
Bytes run_length_bitmap(std::int32_t width, std::int32_t height, Bytes const& stream)
{
    Bytes bitmap = vcl::testing::build_bitmap(width, height, [](int, int) { return 1; });
    // The field at offset 10 tells where the pixels begin. Everything before it, headers and
    // colour table, is kept, and the plain rows behind it give way to the stream.
    std::uint32_t const offset = companion::testing::u32_at(bitmap, 10);
    bitmap.resize(offset);
    bitmap.insert(bitmap.end(), stream.begin(), stream.end());
    // The header has to agree with the new contents: the file size at 2, compression 1 (RLE8) at
    // 30 and the stream's length at 34. Otherwise a case could be refused for its header and never
    // reach the fault in its stream.
    companion::testing::put_u32_at(bitmap, 2, static_cast<std::uint32_t>(bitmap.size()));
    companion::testing::put_u32_at(bitmap, 30, 1);
    companion::testing::put_u32_at(bitmap, 34, static_cast<std::uint32_t>(stream.size()));
    return bitmap;
}

// A bitmap with its 40-byte header padded out to `header_size` bytes.
Bytes with_header_of(Bytes bitmap, std::uint32_t header_size)
{
    // The 14-byte file header and the 40-byte info header end at 54, so the zeros go between them
    // and the colour table. header_size must be at least 40, as the unsigned subtraction would
    // wrap. For 64, 24 bytes go in and the pixel offset at 10 moves on by 24 as well.
    bitmap.insert(bitmap.begin() + 54, header_size - 40, 0);
    companion::testing::put_u32_at(bitmap, 14, header_size);
    companion::testing::put_u32_at(bitmap, 10, companion::testing::u32_at(bitmap, 10) + header_size - 40);
    companion::testing::put_u32_at(bitmap, 2, static_cast<std::uint32_t>(bitmap.size()));
    return bitmap;
}

// The name shows up in the trace of a failure. The reason is a plain pointer and is given as a
// string literal, which outlives the list.
struct Hostile {
    std::string name;
    Bytes bytes;
    char const* reason; // a part of the message
};

TEST(HostilePicture, EachIsRefusedForItsReasonBeforeItsPixelsAreMade)
{
    vcl::PixelImage const picture = grey_picture(64, 48);
    companion::testing::PngOptions png_options;
    png_options.colours = companion::testing::PngColours::Rgb;
    Bytes const png = companion::testing::encode_png(picture, png_options);
    Bytes const jpeg = companion::testing::encode_jpeg(picture, {});
    companion::testing::JpegOptions progressive_options;
    progressive_options.progressive = true;
    Bytes const progressive = companion::testing::encode_jpeg(picture, progressive_options);
    Bytes const gif = companion::testing::encode_gif(picture);
    Bytes const bitmap = vcl::testing::build_bitmap(64, 48, [](int x, int y) { return static_cast<std::uint8_t>(x ^ y); });
    // The image descriptor follows the header, the screen and its table of
    // 256 colours.
    std::size_t const gif_descriptor = 13 + 256 * 3;

    Bytes stray_gif = gif;
    // Offset 781 is where the reader expects the 0x2C of the image descriptor, and it meets a zero
    // there.
    stray_gif.insert(stray_gif.begin() + gif_descriptor, 0x00);
    // A screen of 20000 x 20000 behind which a stray byte hid the size.
    Bytes huge_stray_gif = stray_gif;
    // Bytes 6 to 9 are the screen's width and height, low byte first: 20 4E is 0x4E20, which is
    // 20000.
    huge_stray_gif[6] = 0x20;
    huge_stray_gif[7] = 0x4E;
    huge_stray_gif[8] = 0x20;
    huge_stray_gif[9] = 0x4E;
    Bytes stray_jpeg = jpeg_claiming(34179, 41887, jpeg);
    stray_jpeg.insert(stray_jpeg.begin() + static_cast<std::ptrdiff_t>(find(stray_jpeg, { 0xFF, 0xDB })), { 0x00, 0x17 });
    // The scan's data stops in the middle at the end-of-image marker.
    std::size_t const scan = find(jpeg, { 0xFF, 0xDA });
    // Half of the scan is dropped and an end marker put behind the rest. The file thus ends as a
    // whole JPEG does, and the reason expected is damage, not a file cut short.
    Bytes jpeg_stopped_early = cut(jpeg, scan + (jpeg.size() - scan) / 2);
    jpeg_stopped_early.insert(jpeg_stopped_early.end(), { 0xFF, 0xD9 });
    companion::testing::JpegOptions scan_options;
    scan_options.colours = companion::testing::JpegColours::Grey;
    scan_options.scan_a_coefficient = true;
    Bytes const scan_bomb = companion::testing::encode_jpeg(picture, scan_options);
    // Overwrites in place and keeps the length, so `at` plus the size of `with` must lie within
    // the bytes; std::copy does not check. At 28 in a bitmap, 0 0 4 0 0 0 clears the bit count and
    // sets the compression at 30 to 4.
    auto changed_at = [](Bytes bytes, std::size_t at, Bytes const& with) {
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    Bytes damaged_png = png;
    // The four letters are followed by the compressed data, so 20 bytes on is the data's 17th
    // byte. The XOR is sure to change it, and the chunk's CRC is left as it was and no longer
    // fits.
    std::size_t const image_data = find(png, bytes_of("IDAT"));
    damaged_png[image_data + 20] ^= 0x5A;

    // A single long side is enough for a refusal: 40000 x 100 is just 4 million pixels yet too
    // large, while 8192 x 8192, 67 million, passes that check and is refused for what its data
    // lacks. In the run-length streams a pair is a count and a colour; after a zero, 1 ends the
    // bitmap, 2 moves and 3 or more stores that many pixels. So 3 1 2 1 fills columns 1 to 3 of a
    // 4-pixel row, and the next run of 2 starts at column 4.
    std::vector<Hostile> cases = {
        { "nothing but GIF89a", bytes_of("GIF89a"), "cut short" },
        { "GIF with a stray byte before its image descriptor", stray_gif, "damaged" },
        { "GIF of 20000 x 20000 with a stray byte before its image descriptor", huge_stray_gif, "too large a picture" },
        { "34-byte GIF claiming 8192 x 8192",
            joined({ gif_screen(8192, 8192), { 0x21, 0xF9, 4, 0, 0, 0, 0, 0 }, gif_image_descriptor(8192, 8192),
                { 8, 2, 0x00, 0x01, 0 } }),
            "cannot hold the 8192 x 8192 pixels" },
        { "GIF claiming 65535 x 65535", joined({ gif_screen(10, 10), gif_image_descriptor(65535, 65535), { 8, 0 } }),
            "too large a picture" },
        { "GIF of 40000 x 100", joined({ gif_screen(40000, 100), gif_image_descriptor(40000, 100), { 8, 1, 0, 0 } }),
            "too large a picture" },
        { "GIF of 0 x 10", joined({ gif_screen(0, 10), gif_image_descriptor(0, 10), { 8, 1, 0, 0 } }), "no picture" },
        { "GIF without an image", joined({ gif_screen(10, 10), { 0x3B } }), "no image" },
        { "PNG claiming 100000 x 100000 (its header's CRC wrong too)",
            { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 1, 0x86,
                0xA0, 8, 6, 0, 0, 0, 0, 0, 0, 0 },
            "too large a picture" },
        { "PNG of 40000 x 100", png_claiming(40000, 100, png), "too large a picture" },
        { "PNG of a few hundred bytes claiming 8192 x 8192", png_claiming(8192, 8192, png), "cannot hold the 8192 x 8192 pixels" },
        { "PNG whose compressed data is damaged", damaged_png, "damaged" },
        { "JPEG of 34179 x 41887 with stray bytes between segments", stray_jpeg, "too large a picture" },
        { "JPEG of 40000 x 100", jpeg_claiming(40000, 100, jpeg), "too large a picture" },
        { "JPEG of 60000 x 60000, cut after its frame header", cut(jpeg_claiming(60000, 60000, jpeg), scan),
            "too large a picture" },
        { "JPEG claiming 8192 x 8192", jpeg_claiming(8192, 8192, jpeg), "damaged" },
        { "JPEG claiming 8192 x 8192, without its end marker", cut(jpeg_claiming(8192, 8192, jpeg), jpeg.size() - 2),
            "cut short" },
        { "JPEG whose scan stops at an end-of-image marker", jpeg_stopped_early, "damaged" },
        { "BM and a few bytes", bytes_of("BM\x10\0\0\0"), "cut short" },
        { "bitmap claiming 100000 x 100000, 124-byte header", bitmap_claiming(100000, 100000, 124), "too large a picture" },
        { "bitmap of 40000 x 100, 40-byte header", bitmap_claiming(40000, 100, 40), "too large a picture" },
        { "bitmap of 100 x -40000 (top-down), 108-byte header", bitmap_claiming(100, -40000, 108), "too large a picture" },
        { "bitmap claiming 8192 x 8192", bitmap_claiming(8192, 8192, 40), "cut short" },
        { "bitmap of -64 x 48", bitmap_claiming(-64, 48, 40), "a width of -64 pixels, which is no picture" },
        { "bitmap with the 64-byte OS/2 header", with_header_of(bitmap, 64),
            "an info header of 64 bytes (the OS/2 2.x header), of a kind not read" },
        { "bitmap holding a JPEG", changed_at(bitmap, 28, { 0, 0, 4, 0, 0, 0 }),
            "it holds a JPEG picture inside the bitmap (compression 4)" },
        { "RLE8 bitmap of 64 x 64 with one run and no end", run_length_bitmap(64, 64, { 5, 1 }),
            "stops after 0 of its 64 rows, with no end-of-bitmap mark" },
        { "RLE8 bitmap of 4 x 2 whose stored pixels run past the row",
            run_length_bitmap(4, 2, { 0, 5, 1, 1, 1, 1, 1, 0, 0, 1 }),
            "a run of 5 pixels from column 1 of row 1 goes past the row's end (4 pixels)" },
        { "RLE8 bitmap of 4 x 2 whose run goes past the row", run_length_bitmap(4, 2, { 3, 1, 2, 1, 0, 1 }),
            "a run of 2 pixels from column 4 of row 1 goes past the row's end" },
        { "RLE8 bitmap of 64 x 64 with a move past its last row", run_length_bitmap(64, 64, { 0, 2, 0, 70, 0, 1 }),
            "a move of 0 right and 70 up from column 1 of row 1 goes past the bitmap's edge" },
        { "RLE8 bitmap of 4 x 1 with pixels after its last row", run_length_bitmap(4, 1, { 4, 1, 0, 0, 2, 1, 0, 1 }),
            "pixels after the last row" },
        { "grey JPEG of 127 scans", scan_bomb, "one of its colours is in 127 scans, more than the 64 read" },
    };

    // Sound pictures cut short: in the header, in the pixels, and just
    // before their end.
    struct Sound {
        char const* kind;
        // A reference, not a copy: the pictures above must outlive the loop.
        Bytes const& bytes;
    };
    for (Sound const& sound : { Sound { "PNG", png }, Sound { "JPEG", jpeg }, Sound { "progressive JPEG", progressive },
             Sound { "GIF", gif }, Sound { "BMP", bitmap } }) {
        for (std::size_t const length : { std::size_t { 20 }, sound.bytes.size() / 2, sound.bytes.size() - 1 })
            cases.push_back(
                { std::string(sound.kind) + " cut to " + std::to_string(length) + " of its " + std::to_string(sound.bytes.size())
                        + " bytes",
                    cut(sound.bytes, length), "cut short" });
    }

    // The cases share one file name, and it has no extension, so the kind of picture has to be
    // told from the bytes.
    companion::testing::ScratchFolder folder;
    for (Hostile const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = folder.file("hostile");
        companion::testing::write_bytes(path, c.bytes);
        try {
            vcl::PixelImage const read = read_picture(path);
            // This does not end the loop, so the remaining cases still run. An exception other
            // than PictureError is not caught here and fails the whole test.
            ADD_FAILURE() << "read as " << read.width << " x " << read.height;
        } catch (PictureError const& error) {
            std::string const message = error.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find(path), std::string::npos) << "the message names the file: " << message;
        }
    }
}

// Sound run-length bitmaps are read: a stream that ends its last row with
// an end of line before the end of bitmap, moves inside the bitmap, and
// rows left short by an end of line.
TEST(HostilePicture, SoundRunLengthBitmapsAreRead)
{
    // In the second stream 0 2 3 1 moves three right and one up, and 1 1 then sets the last pixel
    // of the other row. In the third, two pixels and an end of line leave a row short, and 0 3 1 1
    // 1 0 stores three pixels and a zero that pads them to an even length. The fourth ends the
    // bitmap straight after its last row's pixels.
    for (Bytes const& stream : { Bytes { 4, 1, 0, 0, 4, 1, 0, 0, 0, 1 }, Bytes { 0, 2, 3, 1, 1, 1, 0, 1 },
             Bytes { 2, 1, 0, 0, 0, 3, 1, 1, 1, 0, 0, 1 }, Bytes { 4, 1, 0, 0, 4, 1, 0, 1 } }) {
        SCOPED_TRACE(::testing::PrintToString(stream));
        EXPECT_EQ(read_bmp(run_length_bitmap(4, 2, stream), "sound").width, 4);
    }
}

// Many scans of a small picture are as quick to read as they are to count;
// only the number a pixel is held to. A picture within it is read.
TEST(HostilePicture, AJpegOfTenScansAComponentIsRead)
{
    companion::testing::JpegOptions options;
    options.progressive = true;
    // read_jpeg takes the bytes and a name for them, so no file is needed; a refusal would be an
    // exception and fail the test.
    vcl::PixelImage const read = read_jpeg(companion::testing::encode_jpeg(grey_picture(64, 48), options), "ten scans");
    EXPECT_EQ(read.width, 64);
}

// Bytes between segments lose nothing of the picture: such a JPEG is read.
TEST(HostilePicture, AJpegWithStrayBytesBetweenSegmentsIsStillRead)
{
    vcl::PixelImage const picture = grey_picture(64, 48);
    Bytes jpeg = companion::testing::encode_jpeg(picture, {});
    // None of the three bytes is FF, so none can be taken for the start of a marker. The frame's
    // size is left true here, unlike in the refused JPEG with stray bytes above.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(find(jpeg, { 0xFF, 0xDB })), { 0x00, 0x17, 0x42 });
    companion::testing::ScratchFolder folder;
    std::string const path = folder.file("stray.jpg");
    companion::testing::write_bytes(path, jpeg);
    vcl::PixelImage const read = read_picture(path);
    EXPECT_EQ(read.width, 64);
    EXPECT_EQ(read.height, 48);
}

}
