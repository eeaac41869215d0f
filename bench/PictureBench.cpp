// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - benchmarks of the bitmap decoder at a few sizes and depths,
// and of a confirm over the three logos.
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"
#include "store/LogoStore.h"
#include "platform/vcl/graphics/Picture.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

using vcl::testing::BitmapLayout;
using vcl::testing::Colour;

// The bitmap file of a size and depth, its pixels a pattern.
std::vector<std::uint8_t> bitmap_of(int width, int height, int bits)
{
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bit_count = bits;
    if (bits <= 8) {
        std::vector<Colour> palette = vcl::testing::standard_palette();
        // An index of this depth can reach 2^bits - 1, so the palette is set to exactly 2^bits
        // colours; the modulo below keeps each pixel within it. At 4 bits there are 16 colours,
        // and the pixel at (5, 3) gets 18 % 16 = 2.
        palette.resize(std::size_t { 1 } << bits);
        return vcl::testing::build_indexed_bitmap(layout, palette,
            [bits](int x, int y) { return static_cast<std::uint8_t>((x * 3 + y) % (1 << bits)); });
    }
    // The casts keep the low byte, so red and green start again from 0 every 256 pixels in the
    // 2048-pixel pictures.
    return vcl::testing::build_direct_bitmap(layout, [](int x, int y) {
        return Colour { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y) };
    });
}

// The first argument is the side of a square picture and the second its bits a pixel. The file is
// built before the loop, so only decoding is timed.
void BM_Decode(benchmark::State& state)
{
    int const side = static_cast<int>(state.range(0));
    int const bits = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> const file = bitmap_of(side, side, bits);
    // The decoder is given the bitmap without its 14-byte file header, starting at the information
    // header. The span owns nothing, so file must outlive the loop.
    std::span<std::uint8_t const> const held(file.data() + 14, file.size() - 14);
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::decode_bitmap(held));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_Decode)
    ->Args({ 400, 1 })
    ->Args({ 400, 4 })
    ->Args({ 400, 8 })
    ->Args({ 400, 24 })
    ->Args({ 2048, 8 })
    ->Args({ 2048, 24 })
    ->Args({ 2048, 32 })
    ->Unit(benchmark::kMillisecond);

// Stands in for the windows, so that a confirm runs with nobody to answer it. The view and the
// store refer to each other: the store takes the view when constructed, and the pointer is filled
// in afterwards.
class BenchView : public store::LogoView {
public:
    // The slot's number is the index, so the slots used must number 0 to 2.
    vcl::TPicture& Preview(store::Slot slot) override { return previews[static_cast<std::size_t>(slot)]; }
    std::string ChosenFileName() override { return "c:\\pick\\new.bmp"; }
    void ShowChooser() override {}
    // There is no null check here: store must be set before anything hides the chooser.
    void HideChooser() override { store->State().ClearChangeFlags(); }
    store::NotALogoAnswer AskAboutNotALogo(std::vector<std::string> const&) override
    {
        return store::NotALogoAnswer::WriteAsItIs;
    }
    std::array<vcl::TPicture, 3> previews;
    store::LogoStore* store = nullptr;
};

void BM_Confirm(benchmark::State& state)
{
    win32::TempDrives drives;
    auto const logo = vcl::testing::build_bitmap(320, 400, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
    std::string const bytes(logo.begin(), logo.end());
    win32::TempDrives::write_file(drives.host_path('c', "logo.sys"), bytes);
    win32::TempDrives::write_file(drives.host_path('c', "windows/logow.sys"), bytes);
    win32::TempDrives::write_file(drives.host_path('c', "windows/logos.sys"), bytes);
    win32::TempDrives::write_file(drives.host_path('c', "pick/new.bmp"), bytes);
    // These files crowd the folder that holds two of the three logos, to show whether its size
    // affects a confirm.
    for (int i = 0; i < state.range(0); ++i)
        win32::TempDrives::write_file(drives.host_path('c', "windows/other" + std::to_string(i) + ".dll"), "x");
    win32::TempDrives::write_file(drives.host_path('c', "home/logo.dat"), "");
    BenchView view;
    store::LogoStore logo_store(view);
    view.store = &logo_store;
    // The start-up makes the backup that a confirm needs.
    SetCurrentDirectoryA("c:\\home");
    logo_store.StartUpRefresh();
    for (auto _ : state) {
        // Marking is repeated for every confirm and is part of the time measured.
        for (store::Slot slot : { store::Slot::StartUp, store::Slot::Shutting, store::Slot::Off })
            logo_store.MarkLogo(slot);
        logo_store.Confirm();
    }
}
BENCHMARK(BM_Confirm)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

}
