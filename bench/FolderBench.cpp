// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - benchmarks of the file layer and the file controls' listings
// on a folder of many files: the listing, a name looked up as spelled and
// in another case, the name order.
#include "platform/vcl/filectrl/DirectoryEntries.h"
#include "platform/vcl/filectrl/NameOrder.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

// The Windows name of a folder of `count` files, half of them ".bmp", and
// ten subfolders, "c:\big1000" and so on, made on first use on a drive kept
// for the run.
std::string folder_with_files(int count)
{
    static win32::TempDrives drive;
    static std::map<int, std::string> made;
    std::string& name = made[count];
    if (name.empty()) {
        name = "c:\\big" + std::to_string(count);
        std::string const folder = drive.host_path('c', "big" + std::to_string(count));
        win32::TempDrives::make_folder(folder);
        for (int i = 0; i < count; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/file%05d.%s", i, i < count / 2 ? "bmp" : "txt");
            std::ofstream(folder + file).put('x');
        }
        for (int i = 0; i < 10; ++i)
            win32::TempDrives::make_folder(folder + "/folder" + std::to_string(i));
    }
    return name;
}

void BM_ListFiles(benchmark::State& state)
{
    std::string const folder = folder_with_files(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::read_files(folder, "*.bmp"));
}
BENCHMARK(BM_ListFiles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ListSubfolders(benchmark::State& state)
{
    std::string const folder = folder_with_files(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::read_subfolders(folder));
}
BENCHMARK(BM_ListSubfolders)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LookupAsSpelled(benchmark::State& state)
{
    std::string const name = folder_with_files(static_cast<int>(state.range(0))) + "\\file00001.bmp";
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesA(name.c_str()));
}
BENCHMARK(BM_LookupAsSpelled)->Arg(1000)->Arg(100000);

void BM_LookupOtherCase(benchmark::State& state)
{
    std::string const name = folder_with_files(static_cast<int>(state.range(0))) + "\\FILE00001.BMP";
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesA(name.c_str()));
}
BENCHMARK(BM_LookupOtherCase)->Arg(1000)->Arg(100000);

void BM_LookupMissing(benchmark::State& state)
{
    std::string const name = folder_with_files(static_cast<int>(state.range(0))) + "\\missing.bmp";
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesA(name.c_str()));
}
BENCHMARK(BM_LookupMissing)->Arg(1000)->Arg(100000);

void BM_NameOrder(benchmark::State& state)
{
    std::vector<std::string> names;
    std::mt19937 random(1);
    for (int i = 0; i < state.range(0); ++i)
        names.push_back((random() % 2 ? "File" : "file") + std::to_string(random() % 100000) + ".bmp");
    for (auto _ : state) {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), [](std::string const& a, std::string const& b) { return vcl::name_less(a, b); });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_NameOrder)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

}
