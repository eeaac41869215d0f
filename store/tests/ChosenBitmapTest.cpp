// SPDX-License-Identifier: GPL-3.0-or-later
// A large chosen bitmap that is not a logo: the question is asked from its
// start, of which only a logo's size is read, and Make Logo reads its rows
// one at a time, giving the logo that the whole picture held in memory
// gives, for bitmaps stored bottom up, top down and run-length encoded.
#include "store/LogoStore.h"
#include "store/tests/ErrorOf.h"
#include "store/tests/FakeView.h"

#include "logo/LogoCheck.h"
#include "logo/LogoEncoder.h"
#include "logo/MakeLogo.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using store::NotALogoAnswer;
using store::Slot;
using win32::TempDrives;

// Runs whole confirms of a LogoStore on a temporary drive c:, with a view that supplies the chosen
// file and the answer to the question. One test counts what is read of the file up to a cancel,
// then compares the logo written with one made in memory; the other changes the file during the
// question. Both go through StartUpRefresh and MarkLogo before Confirm, since it writes only over
// marked logos and only after the backup step.
std::string as_text(Bytes const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes as_bytes(std::string const& text)
{
    return Bytes(text.begin(), text.end());
}

// Bytes read through the file layer of each host file whose name ends so.
class ReadCounter {
public:
    explicit ReadCounter(std::string suffix)
        : m_suffix(std::move(suffix))
    {
        // Each capture copies the call in place before the assignment replaces it, so the wrapper
        // passes the work on and files behave as before.
        m_calls->open = [this, real = m_calls->open](char const* path, int flags, mode_t mode) {
            int const fd = real(path, flags, mode);
            // A failed open gives a negative number and is not watched. The end of the path is
            // compared because the host path begins with the temporary drive's folder.
            if (fd >= 0 && std::string(path).ends_with(m_suffix))
                m_watched[fd] = true;
            return fd;
        };
        m_calls->close = [this, real = m_calls->close](int fd) {
            // Descriptor numbers are used again after a close; left in the map, this one would
            // count the reads of another file.
            m_watched.erase(fd);
            return real(fd);
        };
        m_calls->read = [this, real = m_calls->read](int fd, void* buffer, size_t count) {
            ssize_t const done = real(fd, buffer, count);
            // A read gives 0 at the end of the file and -1 on failure; cast to unsigned, -1 would
            // ruin the sum.
            if (done > 0 && m_watched.contains(fd))
                bytes += static_cast<std::uint64_t>(done);
            return done;
        };
    }

    std::uint64_t bytes = 0;

private:
    win32::ScopedSysCalls m_calls;
    std::string m_suffix;
    // Only the presence of a descriptor counts; the value is always true.
    std::map<int, bool> m_watched;
};

struct Picture {
    char const* name;
    // The whole file, with the 14-byte file header that the test skips before decoding.
    Bytes file;
};

std::vector<Picture> large_pictures()
{
    // The first component runs from 0 to 255 across 2000 columns, the second from 0 to 255 down
    // 1500 rows, and the third alternates between 0 and 200 in cells of 40 x 30. A row or column
    // out of place thus changes the picture.
    auto colour = [](int x, int y) {
        return vcl::testing::Colour { static_cast<std::uint8_t>(x * 255 / 1999), static_cast<std::uint8_t>(y * 255 / 1499),
            static_cast<std::uint8_t>((x / 40 + y / 30) % 2 * 200) };
    };
    // A row takes 2000 x 3 = 6000 bytes, a multiple of 4 and so without padding: 9,000,000 bytes
    // of pixels in all.
    vcl::testing::BitmapLayout bottom_up { .width = 2000, .height = 1500, .bit_count = 24 };
    vcl::testing::BitmapLayout top_down = bottom_up;
    top_down.bit_count = 32;
    top_down.top_down = true;
    // Its pixels are cells of 100 x 90 with one index each, from 0 up to 11 + 9 * 12 = 119, which
    // gives long runs to encode.
    vcl::testing::BitmapLayout run_length { .width = 1200, .height = 900, .bit_count = 8,
        .encoding = vcl::testing::Encoding::RunLength };
    return {
        { "24 bits, bottom row first", vcl::testing::build_direct_bitmap(bottom_up, colour) },
        { "32 bits, top row first", vcl::testing::build_direct_bitmap(top_down, colour) },
        { "RLE8", vcl::testing::build_indexed_bitmap(run_length, vcl::testing::standard_palette(),
                      [](int x, int y) { return static_cast<std::uint8_t>(x / 100 + y / 90 * 12); }) },
    };
}

TEST(ChosenBitmap, ALargeBitmapIsAskedAboutFromItsStartAndMadeIntoALogoRowByRow)
{
    for (Picture const& picture : large_pictures()) {
        SCOPED_TRACE(picture.name);
        TempDrives drives({ 'c' });
        // The same small bitmap serves as all three logos; its bytes later show that the cancel
        // wrote nothing.
        Bytes const logo = vcl::testing::build_bitmap(8, 10, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
        for (char const* name : { "logo.sys", "windows/logow.sys", "windows/logos.sys" })
            TempDrives::write_file(drives.host_path('c', name), as_text(logo));
        TempDrives::write_file(drives.host_path('c', "home/logo.dat"), "");
        TempDrives::write_file(drives.host_path('c', "bitmaps/large.bmp"), as_text(picture.file));
        // The store resolves relative names against the current directory, so this comes before
        // the start-up.
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\home"));
        store::tests::FreshRun run;
        run.logo_store.StartUpRefresh();
        run.view.chosen_file = "c:\\bitmaps\\large.bmp";

        // Cancelled: of the file, only what the question needs was read.
        run.logo_store.MarkLogo(Slot::StartUp);
        run.view.answer = NotALogoAnswer::Cancel;
        {
            // Made only now and gone with the block, so that neither the start-up nor the later
            // Make Logo is counted.
            ReadCounter reads("/large.bmp");
            EXPECT_EQ(store::tests::error_of([&] { run.logo_store.Confirm(); }), "<none>");
            // Run-length rows have no fixed length, so their place is known only by reading
            // through them; RLE8 is therefore allowed up to the whole file.
            bool const run_length = std::string(picture.name) == "RLE8";
            EXPECT_LE(reads.bytes, run_length ? picture.file.size() : logo::check_head_size())
                << "of " << picture.file.size() << " bytes";
        }
        ASSERT_EQ(run.view.questions.size(), 1u);
        EXPECT_EQ(as_bytes(TempDrives::read_file(drives.host_path('c', "logo.sys"))), logo);

        // Made into a logo: the logo of the whole picture.
        run.view.answer = NotALogoAnswer::MakeLogo;
        // The cancel kept the marks, so no second MarkLogo is needed.
        EXPECT_EQ(store::tests::error_of([&] { run.logo_store.Confirm(); }), "<none>");
        // The decoder is given the bitmap from its info header on, just past the file header.
        auto const pixels = vcl::decode_bitmap(std::span(picture.file).subspan(14), std::nullopt);
        ASSERT_TRUE(pixels.has_value());
        Bytes const wanted = logo::encode_logo(logo::make_logo(*pixels, logo::MakeOptions {}));
        EXPECT_EQ(as_bytes(TempDrives::read_file(drives.host_path('c', "logo.sys"))), wanted);
        // Checks the expected bytes themselves, so that matching them also means a good logo was
        // written.
        EXPECT_TRUE(logo::check_logo(wanted).good());
    }
}

// Another program puts another bitmap of the same size under the chosen
// name while the question is open: Make Logo refuses it, and no logo is
// made of bytes the question never saw.
TEST(ChosenBitmap, ABitmapReplacedWhileAskedAboutIsNotMadeIntoALogo)
{
    TempDrives drives({ 'c' });
    Bytes const logo = vcl::testing::build_bitmap(8, 10, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
    for (char const* name : { "logo.sys", "windows/logow.sys", "windows/logos.sys" })
        TempDrives::write_file(drives.host_path('c', name), as_text(logo));
    TempDrives::write_file(drives.host_path('c', "home/logo.dat"), "");
    // Both versions of the file share this layout without a colour table, so they differ only in
    // their grey, 40 before and 200 after.
    vcl::testing::BitmapLayout const layout { .width = 2000, .height = 1500, .bit_count = 24 };
    auto const shade = [](std::uint8_t level) {
        return [level](int, int) { return vcl::testing::Colour { level, level, level }; };
    };
    std::string const chosen = drives.host_path('c', "bitmaps/large.bmp");
    TempDrives::write_file(chosen, as_text(vcl::testing::build_direct_bitmap(layout, shade(40))));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\home"));
    store::tests::FreshRun run;
    run.logo_store.StartUpRefresh();
    run.view.chosen_file = "c:\\bitmaps\\large.bmp";
    run.logo_store.MarkLogo(Slot::StartUp);
    run.view.answer = NotALogoAnswer::MakeLogo;
    // Set before Confirm, which asks the question; the answer is Make Logo, so the store goes on
    // to the changed file.
    run.view.while_asked = [&] { TempDrives::write_file(chosen, as_text(vcl::testing::build_direct_bitmap(layout, shade(200)))); };

    EXPECT_EQ(store::tests::error_of([&] { run.logo_store.Confirm(); }),
        "The file c:\\bitmaps\\large.bmp changed since it was chosen, so no logo is made of it");
    // The refusal has to come before the marked logo is written over.
    EXPECT_EQ(as_bytes(TempDrives::read_file(drives.host_path('c', "logo.sys"))), logo);
    EXPECT_TRUE(run.view.choosing) << "the chooser stays for another try";
}

}
