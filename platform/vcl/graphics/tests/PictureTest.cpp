// SPDX-License-Identifier: GPL-3.0-or-later
// The picture object on a temporary drive: loading by extension with every
// error it raises, saving with a new file header, and the safe save that
// leaves a target whole or as it was.
#include "platform/vcl/graphics/Picture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/Stretch.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using vcl::GraphicKind;
using vcl::TPicture;
using vcl::testing::BitmapLayout;
using vcl::testing::Encoding;
using Bytes = std::vector<std::uint8_t>;

// Built from a range rather than a C string, so zero bytes inside a bitmap do not end the text
// early.
std::string as_text(Bytes const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes as_bytes(std::string const& text)
{
    return Bytes(text.begin(), text.end());
}

// What one step raised, kept as plain text so that a table row can state the expected class name
// and message side by side. Both strings stay empty when the step ran through.
struct Outcome {
    std::string error; // "" when nothing was raised
    std::string message;
};

// Gives one line such as EReadError "Stream read error", or "no error". Some tests compare this
// text itself and not just print it, so a change of its format breaks their literals.
std::string describe(Outcome const& outcome)
{
    return outcome.error.empty() ? "no error" : outcome.error + " \"" + outcome.message + "\"";
}

// Catches by reference to the base class, so ClassName() still answers for the class that was
// really raised. An exception outside the rtl::Exception family is not caught here and fails the
// test in the framework instead.
Outcome run(std::function<void()> const& step)
{
    try {
        step();
    } catch (rtl::Exception const& error) {
        return { std::string(error.ClassName()), error.Message() };
    }
    return {};
}

// Six pixels holding consecutive colour numbers from `shade` up: for 10 the rows at y = 0 and y =
// 1 are 10, 11, 12 and 13, 14, 15. Different shades thus give files that differ in their pixels,
// which lets a test tell the old picture from a new one.
Bytes small_bitmap(std::uint8_t shade)
{
    return vcl::testing::build_bitmap(3, 2, [shade](int x, int y) { return std::uint8_t(shade + x + 3 * y); });
}

// A bitmap file with its file header replaced by `header`.
Bytes with_file_header(Bytes file, std::string const& header)
{
    // Overwrites as many bytes as `header` has and leaves the rest, so "BA" changes the two
    // signature bytes alone. The file must be at least as long as `header`. It came in by value,
    // so the caller's bytes stay as they were.
    std::copy(header.begin(), header.end(), file.begin());
    return file;
}

// A bitmap file whose info header size field says `size`.
Bytes with_info_size(Bytes file, std::uint32_t size)
{
    // The size field follows the 14-byte file header and is stored low byte first: 108 becomes 6C
    // 00 00 00 at offsets 14 to 17. Nothing else moves, so the header's real layout no longer
    // agrees with the size it states.
    for (std::size_t i = 0; i < 4; ++i)
        file[14 + i] = std::uint8_t(size >> (8 * i));
    return file;
}

// The framework builds a new fixture for each test, so files, the change count and any remapped
// drive do not carry over between tests. Within one test they do: rows of a table share the same
// drive.
class PictureTest : public testing::Test {
public:
    std::string host(std::string const& relative) const { return drives.host_path('c', relative); }
    // Writes through the host path and not through the picture, so what a test sets up does not
    // depend on the code it tests. `contents` reads back the same way.
    void put(std::string const& relative, Bytes const& bytes) const
    {
        win32::TempDrives::write_file(host(relative), as_text(bytes));
    }
    Bytes contents(std::string const& relative) const { return as_bytes(win32::TempDrives::read_file(host(relative))); }

    // A picture already showing a bitmap, counting its change calls.
    TPicture showing_old_picture()
    {
        // Rewrites c:\old.bmp on each call, so a table-driven test can ask for a new starting
        // picture in every row.
        put("old.bmp", old_bitmap);
        TPicture picture;
        picture.LoadFromFile("c:\\old.bmp");
        // The counter is cleared and the handler attached after the load, so this first load is
        // not counted. The counter belongs to the fixture: a second call in the same test starts
        // it again from zero, and pictures made by both calls count into it.
        changes = 0;
        // Captures the fixture and not the local picture, so the handler stays valid once the
        // picture has been returned to the caller.
        picture.OnChange = [this] { ++changes; };
        return picture;
    }

    win32::TempDrives drives { 'c' };
    Bytes const old_bitmap = small_bitmap(10);
    int changes = 0;
};

// Each row starts from a picture that shows a bitmap, makes one load fail, and then checks that
// kind, held bytes and pixels are still the old ones and that no change call was made. A load
// therefore has to finish its checks before it replaces anything.
TEST_F(PictureTest, LoadFailuresRaiseTheirErrorAndKeepTheOldPicture)
{
    // The rows cut this file at three places. 13 bytes cannot fill the 14-byte file header, which
    // is a read error. 14 bytes fill it but leave no image, and 17 leave 3 bytes, fewer than the
    // 4-byte size field; both of these are an invalid graphic instead.
    Bytes const good = small_bitmap(40);
    struct Case {
        char const* name;
        std::optional<Bytes> file; // written as c:\<file_at> before loading
        char const* file_at;
        char const* load;
        char const* error;
        char const* message;
    };
    // The extension is what follows the last dot of the last path part, reported in lower case:
    // missing.GIF gives (.gif), and pic.bmp.JPEG gives (.jpeg). No dot, a trailing dot and an
    // empty name all give (.). An open error, by contrast, repeats the path exactly as passed,
    // capitals included. The missing.GIF row also fixes the order: were the file opened first, the
    // error would be EFOpenError.
    Case const cases[] = {
        { "unknown extension", good, "pic.gif", "c:\\pic.gif", "EInvalidGraphic",
            "Unknown picture file extension (.gif)" },
        { "extension checked before opening", std::nullopt, "", "c:\\missing.GIF", "EInvalidGraphic",
            "Unknown picture file extension (.gif)" },
        { "no extension", good, "picture", "c:\\picture", "EInvalidGraphic", "Unknown picture file extension (.)" },
        { "dot only in a folder's name", good, "my.pics/picture", "c:\\my.pics\\picture", "EInvalidGraphic",
            "Unknown picture file extension (.)" },
        { "empty name", std::nullopt, "", "", "EInvalidGraphic", "Unknown picture file extension (.)" },
        { "trailing dot", std::nullopt, "", "c:\\picture.", "EInvalidGraphic", "Unknown picture file extension (.)" },
        { "extension after the last dot", good, "pic.bmp.JPEG", "c:\\pic.bmp.JPEG", "EInvalidGraphic",
            "Unknown picture file extension (.jpeg)" },
        { "system logo name", good, "logo.sys", "c:\\logo.sys", "EInvalidGraphic",
            "Unknown picture file extension (.sys)" },
        { "missing bitmap", std::nullopt, "", "c:\\missing.bmp", "EFOpenError", "Cannot open file c:\\missing.bmp" },
        { "missing folder", std::nullopt, "", "c:\\nowhere\\x.bmp", "EFOpenError",
            "Cannot open file c:\\nowhere\\x.bmp" },
        { "missing icon, path as passed", std::nullopt, "", "C:\\Missing.ICO", "EFOpenError",
            "Cannot open file C:\\Missing.ICO" },
        { "missing metafile", std::nullopt, "", "c:\\missing.emf", "EFOpenError",
            "Cannot open file c:\\missing.emf" },
        { "1-byte bitmap", as_bytes("B"), "short.bmp", "c:\\short.bmp", "EReadError", "Stream read error" },
        { "13-byte bitmap", Bytes(good.begin(), good.begin() + 13), "short.bmp", "c:\\short.bmp", "EReadError",
            "Stream read error" },
        { "file header only", Bytes(good.begin(), good.begin() + 14), "head.bmp", "c:\\head.bmp", "EInvalidGraphic",
            "Bitmap image is not valid" },
        { "held image of 3 bytes", Bytes(good.begin(), good.begin() + 17), "cut.bmp", "c:\\cut.bmp",
            "EInvalidGraphic", "Bitmap image is not valid" },
        { "not BM", with_file_header(good, "BA"), "ba.bmp", "c:\\ba.bmp", "EInvalidGraphic",
            "Bitmap image is not valid" },
        { "bm in lower case", with_file_header(good, "bm"), "lower.bmp", "c:\\lower.bmp", "EInvalidGraphic",
            "Bitmap image is not valid" },
        { "info header size 108", with_info_size(good, 108), "v4.bmp", "c:\\v4.bmp", "EInvalidGraphic",
            "Bitmap image is not valid" },
        { "info header size 0", with_info_size(good, 0), "zero.bmp", "c:\\zero.bmp", "EInvalidGraphic",
            "Bitmap image is not valid" },
        { "info header size 41", with_info_size(good, 41), "v41.bmp", "c:\\v41.bmp", "EInvalidGraphic",
            "Bitmap image is not valid" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture = showing_old_picture();
        // Rows without a file rely on their name not existing on the drive. Files of earlier rows
        // stay there, so a new "missing" row needs a name that no other row writes.
        if (c.file)
            put(c.file_at, *c.file);
        Outcome const outcome = run([&] { picture.LoadFromFile(c.load); });
        EXPECT_EQ(outcome.error, c.error) << describe(outcome);
        EXPECT_EQ(outcome.message, c.message) << describe(outcome);
        EXPECT_EQ(picture.Kind(), GraphicKind::Bitmap);
        // A bitmap is held without its 14-byte file header, so the comparison starts at offset 14.
        EXPECT_EQ(picture.Image(), Bytes(old_bitmap.begin() + 14, old_bitmap.end()));
        EXPECT_NE(picture.Pixels(), nullptr);
        EXPECT_EQ(changes, 0);
    }
}

// Shows that a plain load and a drawable picture are separate matters. A plain load accepts a
// bitmap whose header size is known even when its pixels cannot be decoded, and takes icons and
// metafiles unread; a load with LoadCheck::Drawable refuses those same files.
TEST_F(PictureTest, LoadChoosesTheKindByExtensionAndHoldsTheBytes)
{
    Bytes const bitmap = small_bitmap(70);
    // Two colours for a 4-bit image, with the colour number alternating along x, so every pixel
    // refers to an entry that exists.
    Bytes const core = vcl::testing::build_indexed_bitmap({ .width = 4, .height = 2, .bit_count = 4, .core_header = true },
        { { 1, 2, 3 }, { 4, 5, 6 } }, [](int x, int) { return std::uint8_t(x % 2); });
    Bytes undecodable = small_bitmap(80);
    // Offset 28 is 14 bytes into the info header, where the 40-byte form keeps its bit count. The
    // header size stays valid, so the load accepts the file and the decode then finds no such
    // depth.
    undecodable[28] = 7; // bits a pixel
    Bytes truncated = small_bitmap(90);
    // A row of 3 one-byte pixels is padded to 4 bytes, so the two rows take 8 bytes. Taking 5 off
    // the end leaves 3 of them, with both headers and the colour table complete.
    truncated.resize(truncated.size() - 5);
    // One text serves for the icon and both metafile rows: a load of these kinds holds whatever
    // the file contains, from its first byte.
    Bytes const other = { 0, 0, 1, 0, 'n', 'o', 't', ' ', 'd', 'e', 'c', 'o', 'd', 'e', 'd' };
    struct Case {
        char const* name;
        char const* file_at;
        // A reference to one of the locals above, so they must be declared before the table and
        // outlive it.
        Bytes const& file;
        char const* load;
        GraphicKind kind;
        bool whole_file_held; // otherwise the bytes after the file header
        bool drawable;
    };
    // Two rows, PIC.WMF and pic.Emf, name the file in another case than it has on the host, so
    // they cover finding the file as well as reading the extension without regard to case.
    Case const cases[] = {
        { "extension in capitals", "PICTURE.BMP", bitmap, "c:\\PICTURE.BMP", GraphicKind::Bitmap, false, true },
        { "older info header", "core.bmp", core, "c:\\core.bmp", GraphicKind::Bitmap, false, true },
        { "valid but undecodable", "odd.bmp", undecodable, "c:\\odd.bmp", GraphicKind::Bitmap, false, false },
        { "truncated pixel data", "cut.bmp", truncated, "c:\\cut.bmp", GraphicKind::Bitmap, false, false },
        { "icon", "icon.ico", other, "c:\\icon.ico", GraphicKind::Icon, true, false },
        { "metafile", "pic.wmf", other, "c:\\PIC.WMF", GraphicKind::Metafile, true, false },
        { "enhanced metafile", "pic.emf", other, "c:\\pic.Emf", GraphicKind::Metafile, true, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture = showing_old_picture();
        put(c.file_at, c.file);
        Outcome const outcome = run([&] { picture.LoadFromFile(c.load); });
        ASSERT_EQ(outcome.error, "") << describe(outcome);
        EXPECT_EQ(picture.Kind(), c.kind);
        // Bitmaps drop their 14-byte file header; icons and metafiles have none to drop and are
        // held whole.
        Bytes const held = c.whole_file_held ? c.file : Bytes(c.file.begin() + 14, c.file.end());
        EXPECT_EQ(picture.Image(), held);
        EXPECT_FALSE(picture.Empty());
        EXPECT_EQ(picture.Pixels() != nullptr, c.drawable);
        // One load makes one change call, even for a picture that turns out to have no pixels.
        EXPECT_EQ(changes, 1);

        // Known without decoding, and asked for by a load.
        TPicture fresh;
        fresh.LoadFromFile(c.load);
        EXPECT_EQ(fresh.Drawable(), c.drawable);
        // Making this picture resets the shared counter, so the counts below belong to the checked
        // load and not to the plain load above.
        TPicture checked = showing_old_picture();
        Outcome const checked_outcome = run([&] { checked.LoadFromFile(c.load, vcl::LoadCheck::Drawable); });
        if (c.drawable) {
            EXPECT_EQ(checked_outcome.error, "") << describe(checked_outcome);
            EXPECT_EQ(checked.Image(), held);
            EXPECT_EQ(changes, 1);
        } else {
            // The refusal uses the bitmap message for icons and metafiles too, and like any failed
            // load it keeps the old image and makes no change call.
            EXPECT_EQ(checked_outcome.error, "EInvalidGraphic") << describe(checked_outcome);
            EXPECT_EQ(checked_outcome.message, "Bitmap image is not valid");
            EXPECT_EQ(checked.Image(), Bytes(old_bitmap.begin() + 14, old_bitmap.end()));
            EXPECT_EQ(changes, 0);
        }
    }
}

// A load that asks for a picture that can be drawn refuses a bitmap whose
// headers say it cannot be, after reading them and nothing more, however
// long the file.
TEST_F(PictureTest, DrawableLoadRefusesFromTheHeadersBeforeReadingTheRest)
{
    // Takes a well-formed 3 x 2 file and rewrites what its info header claims: width at offset 18,
    // height at 22, bit count at 28. Values go in low byte first, so 16384 (hex 4000) is written
    // as 00 40 00 00. The bytes behind the headers are not adapted; the row's length does that.
    auto const claiming = [](std::int32_t width, std::int32_t height, int bits) {
        Bytes file = small_bitmap(50);
        for (std::size_t i = 0; i < 4; ++i) {
            file[18 + i] = std::uint8_t(std::uint32_t(width) >> (8 * i));
            file[22 + i] = std::uint8_t(std::uint32_t(height) >> (8 * i));
        }
        file[28] = std::uint8_t(bits);
        return file;
    };
    struct Case {
        char const* name;
        Bytes file;
        std::uint64_t length; // a sparse file of this length
    };
    // File header, info header and 256 colour entries of 4 bytes: the pixels start at 1078.
    std::uint64_t const offset = 14 + 40 + 1024;
    // The first two rows have the full length their headers call for, so only the claimed
    // dimensions can be the ground for refusal. The third has plausible dimensions but lacks one
    // byte: 8192 pixels of 3 bytes make rows of 24576 with no padding, and 8192 such rows need
    // 201326592 bytes after the offset. The empty file is one that a plain load would accept.
    Case const cases[] = {
        { "16384 x 16384, 8 bits a pixel", claiming(16384, 16384, 8), offset + 16384ull * 16384 },
        { "wider than 32768 pixels", claiming(40000, 2, 8), offset + 40000ull * 2 },
        { "pixel data cut short", claiming(8192, 8192, 24), offset + 8192ull * 8192 * 3 - 1 },
        { "an empty file", Bytes(), 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture = showing_old_picture();
        put("claim.bmp", c.file);
        // Stretches the small file to the row's length with a hole that reads as zeros, or leaves
        // it at zero length for the empty row.
        ASSERT_EQ(::truncate(host("claim.bmp").c_str(), off_t(c.length)), 0);
        std::uint64_t bytes_read = 0;
        Outcome outcome;
        {
            win32::ScopedSysCalls calls;
            // The capture takes the current read before the assignment replaces it, so the wrapper
            // calls the real one and not itself.
            calls->read = [&bytes_read, real = calls->read](int fd, void* buffer, size_t count) {
                ssize_t const got = real(fd, buffer, count);
                // A failed read returns -1, which as an unsigned number would blow up the total,
                // and an end of file adds nothing; so just positive results count.
                if (got > 0)
                    bytes_read += std::uint64_t(got);
                return got;
            };
            outcome = run([&] { picture.LoadFromFile("c:\\claim.bmp", vcl::LoadCheck::Drawable); });
        }
        EXPECT_EQ(outcome.error, "EInvalidGraphic") << describe(outcome);
        EXPECT_EQ(outcome.message, "Bitmap image is not valid") << describe(outcome);
        // The most a refusal may cost is the file header plus the part of the image that holds the
        // headers. Reading the pixels first would show here as a far larger total.
        EXPECT_LE(bytes_read, 14u + vcl::bitmap_head_size);
        EXPECT_EQ(picture.Image(), Bytes(old_bitmap.begin() + 14, old_bitmap.end()));
        EXPECT_EQ(changes, 0);
    }
}

// A system logo is a bitmap under a ".sys" name: the bitmap load reads it
// whatever its name ends with, with the errors of a ".bmp" file.
TEST_F(PictureTest, BitmapLoadReadsABitmapWhateverTheNameEndsWith)
{
    // This entry point skips the choice by extension, so logo.sys, a name without a dot and
    // pic.gif load here, although LoadFromFile refuses all three.
    Bytes const good = small_bitmap(60);
    struct Case {
        char const* name;
        std::optional<Bytes> file;
        char const* file_at;
        char const* load;
        char const* error; // "" when it loads
        char const* message;
    };
    // The text in the "not a bitmap" row is 21 bytes long, enough to fill the file header and the
    // size field, so it fails as an invalid graphic. The 1-byte file cannot fill the file header
    // and fails as a read error.
    Case const cases[] = {
        { "system logo", good, "logo.sys", "c:\\logo.sys", "", "" },
        { "no extension", good, "picture", "c:\\PICTURE", "", "" },
        { "another extension", good, "pic.gif", "c:\\pic.gif", "", "" },
        { "missing", std::nullopt, "", "c:\\windows\\logow.sys", "EFOpenError",
            "Cannot open file c:\\windows\\logow.sys" },
        { "not a bitmap", as_bytes("plain text, no bitmap"), "logos.sys", "c:\\logos.sys", "EInvalidGraphic",
            "Bitmap image is not valid" },
        { "1-byte file", as_bytes("B"), "short.sys", "c:\\short.sys", "EReadError", "Stream read error" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture = showing_old_picture();
        if (c.file)
            put(c.file_at, *c.file);
        Outcome const outcome = run([&] { picture.LoadBitmapFromFile(c.load); });
        EXPECT_EQ(outcome.error, c.error) << describe(outcome);
        EXPECT_EQ(outcome.message, c.message) << describe(outcome);
        EXPECT_EQ(picture.Kind(), GraphicKind::Bitmap);
        // A row with an expected error must still show the old picture, and one without must show
        // the new; the change count below follows the same split.
        Bytes const& shown = *c.error ? old_bitmap : good;
        EXPECT_EQ(picture.Image(), Bytes(shown.begin() + 14, shown.end()));
        EXPECT_EQ(changes, *c.error ? 0 : 1);
    }
}

TEST_F(PictureTest, LoadDrawsThePixelsWhereTheFileHeaderSays)
{
    // The colour number x * 7 + y differs for each of the 24 pixels, since y stays below 7. A
    // decode that started at the wrong byte would therefore not give the same picture by chance.
    Bytes const plain = vcl::testing::build_bitmap(6, 4, [](int x, int y) { return std::uint8_t(x * 7 + y); });
    // The same pixels, placed further back behind a gap. A decoder that worked out their start
    // from the header and colour table sizes, and not from the offset in the file header, would
    // read the gap as pixels.
    Bytes const moved = vcl::testing::with_gap_before_pixels(plain, 7, 0x02);
    put("plain.bmp", plain);
    put("moved.bmp", moved);
    TPicture expected;
    expected.LoadFromFile("c:\\plain.bmp");
    TPicture picture;
    picture.LoadFromFile("c:\\moved.bmp");
    // Both must exist before they are dereferenced, and two missing decodes must not pass as
    // equal.
    ASSERT_NE(expected.Pixels(), nullptr);
    ASSERT_NE(picture.Pixels(), nullptr);
    EXPECT_EQ(picture.Pixels()->rgba, expected.Pixels()->rgba);
}

// A file longer than any bitmap that can be drawn is refused from its size,
// after its 14-byte header and before the rest is read.
TEST_F(PictureTest, LoadRefusesAnOverlongBitmapBeforeReadingIt)
{
    struct Case {
        char const* name;
        std::uint64_t length;
    };
    // The first row sits just over the limit. The second needs more than 32 bits: 5368709120 cut
    // to 32 bits would be 1073741824, so a length kept in a narrower type would pass for a shorter
    // file.
    Case const cases[] = {
        { "one byte too long", vcl::max_bitmap_file_size + 1 },
        { "five gigabytes", std::uint64_t { 5 } << 30 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture = showing_old_picture();
        // A sparse file: its length costs no disk space.
        put("huge.bmp", small_bitmap(30));
        ASSERT_EQ(::truncate(host("huge.bmp").c_str(), off_t(c.length)), 0);
        std::uint64_t bytes_read = 0;
        Outcome outcome;
        {
            win32::ScopedSysCalls calls;
            calls->read = [&bytes_read, real = calls->read](int fd, void* buffer, size_t count) {
                ssize_t const got = real(fd, buffer, count);
                if (got > 0)
                    bytes_read += std::uint64_t(got);
                return got;
            };
            outcome = run([&] { picture.LoadFromFile("c:\\huge.bmp"); });
        }
        EXPECT_EQ(outcome.error, "EInvalidGraphic") << describe(outcome);
        EXPECT_EQ(outcome.message, "Bitmap image is not valid") << describe(outcome);
        // The file header may be read before the size is judged, and nothing of the image after
        // it. The limit is tighter than for a drawable load, which needs the info header to
        // decide.
        EXPECT_LE(bytes_read, 14u);
        EXPECT_EQ(picture.Image(), Bytes(old_bitmap.begin() + 14, old_bitmap.end()));
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(PictureTest, AssignedPicturesShareOneCopyOfTheBytes)
{
    TPicture picture = showing_old_picture();
    TPicture other;
    other.Assign(picture);
    EXPECT_EQ(other.Image(), picture.Image());
    // Equal contents would also hold for two copies. The same address shows that both pictures
    // refer to one block of bytes, and the next check shows the same for the decoded pixels.
    EXPECT_EQ(other.Image().data(), picture.Image().data());
    EXPECT_EQ(other.Pixels(), picture.Pixels());
}

// What a box shows of a loaded picture is its whole decode stretched,
// whether or not the whole was decoded first, and a picture with nothing to
// draw shows nothing.
TEST_F(PictureTest, StretchedIsTheWholeDecodeStretched)
{
    // Wider than one byte can count, so the first colour part wraps: x = 299 gives 43. That does
    // no harm, as both sides of the comparison come from the same file.
    Bytes const bitmap = vcl::testing::build_direct_bitmap({ .width = 300, .height = 211, .bit_count = 24 },
        [](int x, int y) { return vcl::testing::Colour { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7 }; });
    put("big.bmp", bitmap);
    // Runs both orders with new pictures: first the box is drawn with no whole decode asked for
    // before it, then with the decode already made. Pictures kept from the first round would
    // already have their pixels.
    for (bool whole_first : { false, true }) {
        TPicture picture;
        picture.LoadFromFile("c:\\big.bmp");
        TPicture other;
        other.Assign(picture);
        if (whole_first) {
            ASSERT_NE(picture.Pixels(), nullptr);
        }
        // Asked of the assigned picture while the decode is asked of the first one, so the test
        // also covers what the two share.
        std::vector<unsigned char> const shown = other.Stretched(161, 153);
        ASSERT_NE(picture.Pixels(), nullptr);
        EXPECT_EQ(shown, vcl::stretch_to_rgb(*picture.Pixels(), 161, 153)) << (whole_first ? "decoded first" : "box first");
        EXPECT_EQ(other.Pixels(), picture.Pixels());
    }
    // One missing pixel byte is enough: the plain load still accepts the file, but there is
    // neither a box nor a whole decode to show, not even a partial one.
    put("cut.bmp", Bytes(bitmap.begin(), bitmap.end() - 1));
    TPicture cut;
    cut.LoadFromFile("c:\\cut.bmp");
    EXPECT_TRUE(cut.Stretched(161, 161).empty());
    EXPECT_EQ(cut.Pixels(), nullptr);
    EXPECT_TRUE(TPicture().Stretched(161, 161).empty());
}

// Zero bytes are a case of their own: files of 1 to 13 bytes raise a read error, while an empty
// one replaces the old picture and makes a change call. It then has a kind but no image, and
// saving it raises, unlike a picture that was never loaded, whose save quietly does nothing.
TEST_F(PictureTest, ZeroByteBitmapLoadsAsAnEmptyPictureAndWillNotBeSaved)
{
    TPicture picture = showing_old_picture();
    put("empty.bmp", {});
    Outcome const loaded = run([&] { picture.LoadFromFile("c:\\empty.bmp"); });
    ASSERT_EQ(loaded.error, "") << describe(loaded);
    EXPECT_EQ(picture.Kind(), GraphicKind::Bitmap);
    EXPECT_TRUE(picture.Empty());
    EXPECT_TRUE(picture.Image().empty());
    EXPECT_EQ(picture.Pixels(), nullptr);
    EXPECT_EQ(changes, 1);

    // Writing nothing over a system logo would destroy it.
    put("logo.sys", old_bitmap);
    Outcome const saved = run([&] { picture.SaveToFile("c:\\logo.sys"); });
    EXPECT_EQ(saved.error, "EInvalidGraphic") << describe(saved);
    EXPECT_EQ(saved.message, "Bitmap image is not valid") << describe(saved);
    EXPECT_EQ(contents("logo.sys"), old_bitmap);
    // Without an existing target the refusal must come before a file is created, or an empty
    // new.sys would remain.
    Outcome const saved_new = run([&] { picture.SaveToFile("c:\\new.sys"); });
    EXPECT_EQ(saved_new.error, "EInvalidGraphic") << describe(saved_new);
    EXPECT_FALSE(win32::TempDrives::exists(host("new.sys")));
}

// Covers the header forms, depths, encodings and gaps one by one. The saved file is compared as a
// whole, so a lost gap, a changed colour table or a moved pixel offset all show.
TEST_F(PictureTest, SaveWritesANewFileHeaderBeforeTheHeldImage)
{
    auto const palette = std::vector<vcl::testing::Colour>(20, { 9, 8, 7 });
    // Gives 0 or 1 and nothing higher, so the same function suits the 1-bit image and the one
    // whose colour table is cut to 2.
    auto index = [](int x, int y) { return std::uint8_t((x + y) % 2); };
    auto colour = [](int x, int y) { return vcl::testing::Colour { std::uint8_t(x), std::uint8_t(y), 3 }; };
    // The builder lays every file out as the saver must, so a saved copy of
    // a well-formed file equals it byte for byte.
    struct Case {
        char const* name;
        Bytes file;
    };
    std::vector<Case> const cases = {
        { "8 bits, 256 colours", vcl::testing::build_bitmap(320, 40, index) },
        { "8 bits, 20 colours used", vcl::testing::build_indexed_bitmap({ .width = 5, .height = 3 }, palette, index) },
        { "1 bit", vcl::testing::build_indexed_bitmap({ .width = 9, .height = 2, .bit_count = 1 }, palette, index) },
        { "RLE4", vcl::testing::build_indexed_bitmap(
                      { .width = 9, .height = 2, .bit_count = 4, .encoding = Encoding::RunLength }, palette, index) },
        { "24 bits with a colour table",
            vcl::testing::build_direct_bitmap({ .width = 3, .height = 2, .bit_count = 24 }, colour, { { 1, 1, 1 } }) },
        { "16 bit fields", vcl::testing::build_direct_bitmap(
                               { .width = 3, .height = 2, .bit_count = 16, .encoding = Encoding::BitFields }, colour) },
        { "32 bits top-down",
            vcl::testing::build_direct_bitmap({ .width = 3, .height = 2, .bit_count = 32, .top_down = true }, colour) },
        { "older header, 8 bits",
            vcl::testing::build_indexed_bitmap({ .width = 3, .height = 2, .core_header = true }, palette, index) },
        { "older header, 24 bits",
            vcl::testing::build_direct_bitmap({ .width = 3, .height = 2, .bit_count = 24, .core_header = true }, colour) },
        { "gap before the pixels",
            vcl::testing::with_gap_before_pixels(
                vcl::testing::build_indexed_bitmap({ .width = 5, .height = 3 }, palette, index), 6) },
        { "older header, short colour table",
            vcl::testing::with_colour_table_cut_to(
                vcl::testing::build_indexed_bitmap({ .width = 3, .height = 2, .core_header = true }, palette, index),
                2) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Source and target names are reused, so from the second row on the save also replaces a
        // file left by the row before.
        put("source.bmp", c.file);
        TPicture picture;
        picture.LoadFromFile("c:\\source.bmp");
        Outcome const saved = run([&] { picture.SaveToFile("c:\\target.bmp"); });
        ASSERT_EQ(saved.error, "") << describe(saved);
        EXPECT_EQ(contents("target.bmp"), c.file);
    }
}

TEST_F(PictureTest, SaveWritesTheSourceFileHeaderAsItWasRead)
{
    // A source whose file header lies about its size and fills the reserved
    // words is written as it is, whatever name it was read under; so is a
    // copy of an assigned picture.
    Bytes const correct = small_bitmap(100);
    Bytes odd = correct;
    // Fills offsets 2 to 9 with A2 to A9: the size field and both reserved words. The pixel offset
    // at 10 to 13 stays right, so the file still draws.
    for (std::size_t i = 2; i < 10; ++i)
        odd[i] = std::uint8_t(0xA0 + i);
    put("odd.bmp", odd);
    put("odd.sys", odd);
    TPicture picture;
    picture.LoadFromFile("c:\\odd.bmp");
    picture.SaveToFile("c:\\copy.bmp");
    EXPECT_EQ(contents("copy.bmp"), odd);
    TPicture logo;
    logo.LoadBitmapFromFile("c:\\odd.sys");
    // The logo's file header has to travel with the assignment: the odd bytes are not part of the
    // held image, so they could not be rebuilt from it.
    TPicture assigned;
    assigned.Assign(logo);
    assigned.SaveToFile("c:\\logo-copy.sys");
    EXPECT_EQ(contents("logo-copy.sys"), odd);

    // An offset that points nowhere sound is still the source's own: the
    // copy draws as the source does and differs from it in nothing else.
    Bytes pointing_nowhere = correct;
    // Changes the low byte of the offset alone. 1078 is hex 0436 and becomes hex 0403, or 1027,
    // which lies inside the colour table and not at the pixels.
    pointing_nowhere[10] = 3;
    put("nowhere.bmp", pointing_nowhere);
    picture.LoadFromFile("c:\\nowhere.bmp");
    picture.SaveToFile("c:\\nowhere-copy.bmp");
    EXPECT_EQ(contents("nowhere-copy.bmp"), pointing_nowhere);

    // A header claiming four billion colours, with an offset past any file,
    // draws nothing and is copied as it is.
    Bytes hostile = correct;
    // Offset 46 is the count of colours used in the 40-byte info header, and 10 is the pixel
    // offset; both become 4294967295. Arithmetic on either in 32 bits would wrap round to a small
    // number.
    for (std::size_t i = 0; i < 4; ++i) {
        hostile[46 + i] = 0xFF;
        hostile[10 + i] = 0xFF;
    }
    put("hostile.bmp", hostile);
    picture.LoadFromFile("c:\\hostile.bmp");
    EXPECT_EQ(picture.Pixels(), nullptr);
    picture.SaveToFile("c:\\hostile-copy.bmp");
    Bytes const written = contents("hostile-copy.bmp");
    // Asserted first, because the ranges below would run past the end of a shorter file.
    ASSERT_EQ(written.size(), hostile.size());
    EXPECT_EQ(Bytes(written.begin() + 10, written.begin() + 14), Bytes(4, 0xFF));
    EXPECT_EQ(Bytes(written.begin() + 14, written.end()), Bytes(hostile.begin() + 14, hostile.end()));
}

// Uses no fixture: each row gets a drive of its own, so the folder listing can be compared
// exactly, with no files left over from other rows.
TEST(PictureSave, ReplacesTheTargetAndLeavesNothingElse)
{
    Bytes const bitmap = small_bitmap(120);
    Bytes const icon = as_bytes("icon bytes, held as they are");
    struct Case {
        char const* name;
        char const* source_at;
        Bytes const& source;
        char const* target;          // as passed to the save
        char const* existing_target; // host name of an older file there, or null
        char const* written_at;      // host name that must hold the new bytes
    };
    // Covers the ways of naming a target: absolute, in another case than the file on the host,
    // relative to the drive, and with no drive at all. In the other-case row the existing file
    // must be replaced under its own name, not joined by a second one.
    Case const cases[] = {
        { "new file", "a.bmp", bitmap, "c:\\windows\\logow.sys", nullptr, "windows/logow.sys" },
        { "longer old file", "a.bmp", bitmap, "c:\\windows\\logow.sys", "windows/logow.sys", "windows/logow.sys" },
        { "target named in other case", "a.bmp", bitmap, "C:\\WINDOWS\\LOGOW.SYS", "windows/logow.sys",
            "windows/logow.sys" },
        { "drive-relative target", "a.bmp", bitmap, "c:logo.sys", "logo.sys", "logo.sys" },
        { "relative target", "a.bmp", bitmap, "logo.sys", "logo.sys", "logo.sys" },
        { "icon", "a.ico", icon, "c:\\windows\\b.ico", nullptr, "windows/b.ico" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        win32::TempDrives fresh { 'c' };
        auto const at = [&](std::string const& relative) { return fresh.host_path('c', relative); };
        win32::TempDrives::make_folder(at("windows"));
        win32::TempDrives::write_file(at(c.source_at), as_text(c.source));
        // Longer than the 1086 bytes of the new bitmap, so a save that wrote over the old file
        // without cutting it would leave a tail of x behind.
        if (c.existing_target)
            win32::TempDrives::write_file(at(c.existing_target), std::string(5000, 'x'));
        std::string const written_at = c.written_at;
        std::size_t const slash = written_at.rfind('/');
        std::string const folder = at(slash == std::string::npos ? "" : written_at.substr(0, slash));
        // With no slash `slash` is npos, and npos + 1 wraps to 0, so the whole string is taken as
        // the name. The folder line above handles that case by itself.
        std::string const written_name = written_at.substr(slash + 1);
        // Taken after the source is written and before the save, so for targets in the root the
        // source file belongs to the expected names. The new name is added if it is not there yet
        // and the list sorted, because the comparison depends on order. A leftover temporary file
        // would appear as an extra entry.
        std::vector<std::string> expected = win32::TempDrives::list_folder(folder);
        if (std::find(expected.begin(), expected.end(), written_name) == expected.end())
            expected.push_back(written_name);
        std::sort(expected.begin(), expected.end());

        TPicture picture;
        picture.LoadFromFile(std::string("c:\\") + c.source_at);
        Outcome const saved = run([&] { picture.SaveToFile(c.target); });
        ASSERT_EQ(saved.error, "") << describe(saved);
        EXPECT_EQ(win32::TempDrives::read_file(at(written_at)), as_text(c.source));
        EXPECT_EQ(win32::TempDrives::list_folder(folder), expected);
    }
}

TEST_F(PictureTest, SaveOfNothingTouchesNoFile)
{
    put("logo.sys", old_bitmap);
    TPicture picture;
    int system_calls = 0;
    Outcome saved;
    {
        win32::ScopedSysCalls calls;
        // Wraps a call of any signature: it counts, then passes the arguments on to the real one,
        // so the saves run as usual and the test just watches.
        auto const count = [&](auto real) {
            return [&system_calls, real](auto... arguments) {
                ++system_calls;
                return real(arguments...);
            };
        };
        calls->open = count(calls->open);
        calls->stat = count(calls->stat);
        calls->lstat = count(calls->lstat);
        calls->rename = count(calls->rename);
        calls->unlink = count(calls->unlink);
        calls->opendir = count(calls->opendir);
        saved = run([&] {
            picture.SaveToFile("c:\\logo.sys");
            // The folder does not exist, so a save that looked at its target before finding that
            // there is nothing to write would raise here.
            picture.SaveToFile("c:\\nowhere\\logo.sys");
        });
    }
    EXPECT_EQ(saved.error, "") << describe(saved);
    // Not even a look at the target is allowed. An unchanged file alone would not prove that,
    // since a save could open or replace it with the same bytes.
    EXPECT_EQ(system_calls, 0);
    EXPECT_EQ(contents("logo.sys"), old_bitmap);
    EXPECT_EQ(win32::TempDrives::list_folder(drives.root('c')), (std::vector<std::string> { "logo.sys" }));
}

// A save that fails leaves the target as it was and no temporary file.
TEST_F(PictureTest, FailedSaveLeavesTheOldTargetAndRaises)
{
    using Fault = std::function<void(win32::SysCalls&)>;
    Fault const none = [](win32::SysCalls&) {};
    Fault const full_disk = [](win32::SysCalls& calls) {
        calls.write = [](int, void const*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
    };
    // Lets 100 bytes through and then reports a full disk. A first write of 4096 bytes, for
    // example, returns 100, and the next one fails. The saver thus meets a short write as well as
    // an error, with part of the data already on disk.
    Fault const fills_part_way = [](win32::SysCalls& calls) {
        calls.write = [real = calls.write, room = std::size_t { 100 }](int fd, void const* buffer,
                          size_t count) mutable -> ssize_t {
            if (room == 0) {
                errno = ENOSPC;
                return -1;
            }
            ssize_t const written = real(fd, buffer, count < room ? count : room);
            if (written > 0)
                room -= std::size_t(written);
            return written;
        };
    };
    Fault const folder_refuses_new_files = [](win32::SysCalls& calls) {
        calls.open = [real = calls.open](char const* path, int flags, mode_t mode) {
            // Refuses just the opens that may create a file; others go through, so the target can
            // still be looked at. This matches a folder in which no new file may be made.
            if ((flags & O_CREAT) != 0) {
                errno = EACCES;
                return -1;
            }
            return real(path, flags, mode);
        };
    };
    // Every write succeeds and the failure comes at the flush. The save has to treat that as a
    // failed write and leave the old target, since the data may not have reached the disk.
    Fault const flush_fails = [](win32::SysCalls& calls) {
        calls.fsync = [](int) {
            errno = EIO;
            return -1;
        };
    };
    Fault const rename_fails = [](win32::SysCalls& calls) {
        calls.rename = [](char const*, char const*) {
            errno = EACCES;
            return -1;
        };
    };
    struct Case {
        char const* name;
        // Runs after the old files are written and may change them; null when a row needs no more
        // than those.
        std::function<void(PictureTest&)> prepare;
        Fault fault;
        char const* target;
        char const* error;
        char const* message;
    };
    // Failures while data is written or flushed raise EWriteError without a path. Failures to
    // create or replace the target raise EFCreateError with the path as passed, even when the
    // rename at the end is what failed. The read-only row matters because a POSIX rename asks for
    // rights on the folder and not on the file it replaces, so the save must check the target
    // itself.
    Case const cases[] = {
        { "full disk", nullptr, full_disk, "c:\\windows\\logow.sys", "EWriteError", "Stream write error" },
        { "disk fills part way", nullptr, fills_part_way, "c:\\windows\\logow.sys", "EWriteError",
            "Stream write error" },
        { "disk fails on flushing", nullptr, flush_fails, "c:\\windows\\logow.sys", "EWriteError",
            "Stream write error" },
        { "read-only target",
            [](PictureTest& t) { win32::TempDrives::make_read_only(t.host("logo.sys")); }, none, "c:\\logo.sys",
            "EFCreateError", "Cannot create file c:\\logo.sys" },
        { "target is a folder", nullptr, none, "c:\\windows", "EFCreateError", "Cannot create file c:\\windows" },
        { "missing folder", nullptr, none, "c:\\nowhere\\logo.sys", "EFCreateError",
            "Cannot create file c:\\nowhere\\logo.sys" },
        { "unmapped drive", nullptr, none, "q:\\logo.sys", "EFCreateError", "Cannot create file q:\\logo.sys" },
        { "folder refuses new files", nullptr, folder_refuses_new_files, "c:\\windows\\logow.sys", "EFCreateError",
            "Cannot create file c:\\windows\\logow.sys" },
        { "rename fails", nullptr, rename_fails, "C:\\Windows\\LogoW.sys", "EFCreateError",
            "Cannot create file C:\\Windows\\LogoW.sys" },
    };
    // 128000 pixel bytes after 1078 of headers and colours: far more than the 100 bytes the
    // part-way fault lets through, and different from the old file in both size and content.
    Bytes const replacement = vcl::testing::build_bitmap(320, 400, [](int x, int y) { return std::uint8_t(x ^ y); });
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        put("logo.sys", old_bitmap);
        put("windows/logow.sys", old_bitmap);
        if (c.prepare)
            c.prepare(*this);
        put("new.bmp", replacement);
        TPicture picture;
        picture.LoadFromFile("c:\\new.bmp");
        // Taken after new.bmp is written, so the listing differs afterwards only if the save left
        // something behind or removed something.
        std::vector<std::string> const root_before = win32::TempDrives::list_folder(drives.root('c'));
        Outcome saved;
        {
            win32::ScopedSysCalls calls;
            // Applied after the load and all the file setup, so the fault can strike the save and
            // nothing before it.
            c.fault(*calls);
            saved = run([&] { picture.SaveToFile(c.target); });
        }
        EXPECT_EQ(saved.error, c.error) << describe(saved);
        EXPECT_EQ(saved.message, c.message) << describe(saved);
        // Both possible targets are checked in every row, whichever one the row names, so damage
        // to a neighbouring file shows as well.
        EXPECT_EQ(contents("logo.sys"), old_bitmap);
        EXPECT_EQ(contents("windows/logow.sys"), old_bitmap);
        EXPECT_EQ(win32::TempDrives::list_folder(drives.root('c')), root_before);
        EXPECT_EQ(win32::TempDrives::list_folder(host("windows")), (std::vector<std::string> { "logow.sys" }));
        // Undoes the read-only row; otherwise the next round could not write logo.sys again.
        win32::TempDrives::make_writable(host("logo.sys"));
    }
}

}

// A bitmap file held in memory loads as the same file read from a ".bmp"
// name does: the same error, or the same held image, pixels and saved file.
TEST_F(PictureTest, LoadBitmapFromMemoryTakesWhatLoadFromFileTakes)
{
    Bytes const good = small_bitmap(90);
    struct Case {
        char const* name;
        Bytes file;
    };
    Case const cases[] = {
        { "a bitmap", good },
        { "a gap before the pixels", vcl::testing::with_gap_before_pixels(good, 6) },
        { "empty", {} },
        { "13 bytes", Bytes(good.begin(), good.begin() + 13) },
        { "file header only", Bytes(good.begin(), good.begin() + 14) },
        { "not BM", with_file_header(good, "BA") },
        { "info header size 108", with_info_size(good, 108) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        put("file.bmp", c.file);
        TPicture from_file = showing_old_picture();
        TPicture from_memory = showing_old_picture();
        Outcome const file_outcome = run([&] { from_file.LoadFromFile("c:\\file.bmp"); });
        Outcome const memory_outcome = run([&] { from_memory.LoadBitmapFromMemory(c.file); });
        // Compares class and message at once, and "no error" with "no error" when both loads
        // succeed.
        EXPECT_EQ(describe(memory_outcome), describe(file_outcome));
        EXPECT_EQ(from_memory.Kind(), from_file.Kind());
        EXPECT_EQ(from_memory.Image(), from_file.Image());
        EXPECT_EQ(from_memory.Pixels() == nullptr, from_file.Pixels() == nullptr);
        // After a failed load the picture still holds the old bitmap, and an empty one refuses to
        // be saved, so neither could give back the row's file.
        if (!c.file.empty() && file_outcome.error.empty()) {
            from_memory.SaveToFile("c:\\saved.bmp");
            EXPECT_EQ(contents("saved.bmp"), c.file);
        }
    }
}

namespace {

// A 24-bit bitmap of over a megabyte, which a load on a host folder sees in
// place rather than reads.
Bytes large_bitmap(std::uint8_t blue)
{
    // 640 pixels of 3 bytes make rows of 1920 with no padding, and 600 rows give 1152000 bytes;
    // with 54 bytes of headers the file has 1152054. `blue` is the same in every pixel and tells
    // two such files apart.
    return vcl::testing::build_direct_bitmap({ .width = 640, .height = 600, .bit_count = 24 }, [blue](int x, int y) {
        return vcl::testing::Colour { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), blue };
    });
}

// Writes `bytes` over a file at `offset`, in place, as another program
// may while the picture holds it.
void write_in_place(std::string const& host_path, std::size_t offset, Bytes const& bytes)
{
    // Opened without O_TRUNC and not replaced by a new file: the length and the file itself stay
    // the same, so a picture looking at its pages sees the new bytes.
    int const fd = ::open(host_path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

}

// A large bitmap on a host folder is seen in place, its bytes those of the
// file, and it draws as the same file taken from memory does.
TEST_F(PictureTest, LargeBitmapIsSeenInPlaceAndDrawsAsTheFileDoes)
{
    Bytes const file = large_bitmap(7);
    put("large.bmp", file);
    TPicture picture;
    picture.LoadFromFile("c:\\large.bmp", vcl::LoadCheck::Drawable);
    EXPECT_TRUE(picture.Image().is_view());
    EXPECT_EQ(picture.Image(), Bytes(file.begin() + 14, file.end()));
    TPicture from_memory;
    from_memory.LoadBitmapFromMemory(file);
    // Bytes handed over in memory are held as a copy and not as a view, so this picture serves as
    // the independent yardstick for the one seen in place.
    EXPECT_FALSE(from_memory.Image().is_view());
    EXPECT_EQ(picture.Stretched(161, 161), from_memory.Stretched(161, 161));
    ASSERT_NE(picture.Pixels(), nullptr);
    EXPECT_EQ(picture.Pixels()->rgba, from_memory.Pixels()->rgba);
    // A small one is read as before.
    put("small.bmp", small_bitmap(3));
    TPicture small;
    small.LoadFromFile("c:\\small.bmp");
    EXPECT_FALSE(small.Image().is_view());
    // So is a large one on a disk image, whose files have no pages of
    // their own to see.
    win32::testing::DiskImage const image(drives.base() + "/disk.img", win32::testing::ImageKind::PartitionedFat16);
    image.write_file("/large.bmp", as_text(file));
    // Points c: at the image in place of the host folder, so the same path as above now leads to
    // the copy inside it. Loads from the host folder must be done before this line.
    drives.map_image(image.path(), 'c');
    TPicture on_image;
    on_image.LoadFromFile("c:\\large.bmp", vcl::LoadCheck::Drawable);
    EXPECT_FALSE(on_image.Image().is_view());
    EXPECT_EQ(on_image.Image(), Bytes(file.begin() + 14, file.end()));
}

// Another program writing over the file while the picture sees it: the
// headers stay as the load checked them, so the picture still draws and
// still knows where its pixels lie; the pixels show what the file holds.
TEST_F(PictureTest, ViewedBitmapKeepsItsHeadersWhenTheFileChanges)
{
    Bytes const file = large_bitmap(7);
    put("large.bmp", file);
    TPicture picture;
    picture.LoadFromFile("c:\\large.bmp", vcl::LoadCheck::Drawable);
    ASSERT_TRUE(picture.Image().is_view());
    auto const header = picture.FileHeader();
    // Covers the 14-byte file header, the 40-byte info header and the first 146 pixel bytes.
    write_in_place(host("large.bmp"), 0, Bytes(200, 0xEE));
    // 5000 bytes before the end, at 1147054, well away from the headers. The 3000 bytes written
    // there end 2000 before the end of the file, whose length does not change.
    std::size_t const late = file.size() - 5000;
    write_in_place(host("large.bmp"), late, Bytes(3000, 0x55));
    EXPECT_EQ(picture.FileHeader(), header);
    // Offsets 14 to 199 keep their loaded values, which takes in 146 pixel bytes beyond the
    // headers: the protected part is larger than the headers alone.
    EXPECT_TRUE(std::equal(file.begin() + 14, file.begin() + 200, picture.Image().begin()));
    // The image starts 14 bytes into the file, so a file offset is 14 higher than its index in the
    // image.
    EXPECT_EQ(picture.Image()[late - 14], 0x55);
    EXPECT_TRUE(picture.Drawable());
    EXPECT_FALSE(picture.Stretched(161, 161).empty());
    EXPECT_FALSE(picture.Image().cut_short());
    // Saved, it is the headers as checked and the pixels as they now are.
    picture.SaveToFile("c:\\logo.sys");
    Bytes expected = file;
    // Only the late range is changed in the expected file. The overwritten start must come out as
    // it was loaded, or the saved copy would begin with EE bytes and not be a bitmap.
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(late), expected.begin() + static_cast<std::ptrdiff_t>(late) + 3000, 0x55);
    EXPECT_EQ(contents("logo.sys"), expected);
}

// The file cut short while the picture sees it: reading past its new end
// must not end the program (the system would raise SIGBUS there); those
// bytes read as zeros, the picture says it was cut short, and saving it
// is refused with the target left as it was.
TEST_F(PictureTest, ViewedBitmapCutShortUnderItReadsZerosAndIsNotSaved)
{
    Bytes const file = large_bitmap(7);
    put("large.bmp", file);
    put("logo.sys", old_bitmap);
    TPicture picture;
    picture.LoadFromFile("c:\\large.bmp", vcl::LoadCheck::Drawable);
    ASSERT_TRUE(picture.Image().is_view());
    // Leaves 10000 of 1152054 bytes: the headers and a few rows. The picture still counts on the
    // full length it was loaded with.
    ASSERT_EQ(::truncate(host("large.bmp").c_str(), 10000), 0);
    std::vector<unsigned char> const shown = picture.Stretched(161, 161);
    EXPECT_FALSE(shown.empty());
    // The last byte lies at file offset 1152053, far past the new end, so this read goes through
    // the replaced pages.
    EXPECT_EQ(picture.Image()[picture.Image().size() - 1], 0);
    EXPECT_TRUE(picture.Image().cut_short());
    // Taken after the cut and just before the save, to show that the refused save left no
    // temporary file behind.
    std::vector<std::string> const before = win32::TempDrives::list_folder(drives.host_path('c', ""));
    // A read error and not a write error: the target is sound, but the source can no longer supply
    // its bytes. Saving the zeros instead would put a damaged picture over a good file.
    EXPECT_EQ(describe(run([&] { picture.SaveToFile("c:\\logo.sys"); })), "EReadError \"Stream read error\"");
    EXPECT_EQ(contents("logo.sys"), old_bitmap);
    EXPECT_EQ(win32::TempDrives::list_folder(drives.host_path('c', "")), before);
    // A new load of what the file now holds is refused, as any cut file's is.
    TPicture again;
    // The Drawable check is what refuses here, since 10000 bytes cannot hold the pixels the header
    // claims. A plain load accepts cut pixel data, as the earlier truncated case shows.
    EXPECT_EQ(describe(run([&] { again.LoadFromFile("c:\\large.bmp", vcl::LoadCheck::Drawable); })),
        "EInvalidGraphic \"Bitmap image is not valid\"");
}

// A picture seen in place and saved writes the file as it was.
TEST_F(PictureTest, ViewedBitmapSavesTheFileByteForByte)
{
    Bytes const file = large_bitmap(9);
    put("large.bmp", file);
    TPicture picture;
    picture.LoadFromFile("c:\\large.bmp", vcl::LoadCheck::Drawable);
    // Makes sure that the save below works from a view; with a copy in memory the test would pass
    // without covering it.
    ASSERT_TRUE(picture.Image().is_view());
    picture.SaveToFile("c:\\logo.sys");
    // Includes the file header, which is not part of the viewed image and has to be written in
    // front of it.
    EXPECT_EQ(contents("logo.sys"), file);
}
