// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the program's own pieces, one measured step each, for
// scripts/bench.sh. Every step works on host folders given on the command
// line, mapped as drive c:.
//
//     quorvane-probe make-folder FOLDER COUNT
//         COUNT files file00000... in FOLDER, the first half ".bmp", the
//         rest ".txt", and ten subfolders.
//     quorvane-probe make-bitmap FILE WIDTH HEIGHT BITS RRGGBB
//         An 8-bit bitmap of one colour, or a 24- or 32-bit one of a
//         gradient.
//     quorvane-probe list ROOT DIRECTORY
//         The directory list opens DIRECTORY (a Windows path on c:) and the
//         file list reads it, as the chooser does; prints the files listed.
//     quorvane-probe lookup ROOT NAME HOSTPATH PAIRS
//         Looks NAME up through the file layer and HOSTPATH with one stat(),
//         in alternated batches; prints the median nanoseconds of each.
//     quorvane-probe confirm ROOT OTHERFILES PAIRS
//         A confirm of one 129,078-byte bitmap over the three logos of a
//         drive whose c:\windows holds OTHERFILES other files, against three
//         times read, write a temporary file, fsync, rename; alternated;
//         prints the median nanoseconds of each.
//     quorvane-probe load FILE
//         Loads a bitmap into a picture and makes its 161 by 161 preview.
//     quorvane-probe confirm-file ROOT FILE
//         A confirm of FILE over the three logos of a fresh drive in ROOT.
//     quorvane-probe confirm-one ROOT FILE
//         A confirm of FILE over the start-up logo of a fresh drive in ROOT,
//         until its preview is made; prints the nanoseconds of that and
//         "confirmed" or "refused".
//     quorvane-probe answer ROOT FILE cancel|make
//         As confirm-one, the bitmap FILE not being a logo, with the
//         question answered Cancel or Make Logo; prints the nanoseconds of
//         the confirm.
//     quorvane-probe make-rle FILE RUN_BYTES
//         An RLE8 bitmap of 1 by 1 pixels whose RUN_BYTES bytes of runs of
//         255 pixels all but the first fall past the end of its one row.
//     quorvane-probe draw FILE
//         Loads a bitmap, then makes its 161 by 161 preview; prints the
//         nanoseconds of the preview alone.
//     quorvane-probe pressure MEGABYTES
//         Takes that much memory, writes to every page of it and gives it
//         back: what another program does just before a load.
//     quorvane-probe make-io-sys FILE BITMAP
//         A made-up IO.SYS whose built-in start-up screen is BITMAP.
//     quorvane-probe built-in-screen ROOT RUNS
//         Makes a made-up IO.SYS in ROOT holding a screen of noise over a
//         gradient (mostly literals, the slowest to decode) and reads its
//         screen through the file layer RUNS times; prints the median
//         nanoseconds.
//     quorvane-probe confirm-image IMAGE OFFSET HOME PAIRS
//         A confirm of one 129,078-byte bitmap over the three logos of c:,
//         the disk image IMAGE whose FAT file system starts at byte OFFSET,
//         from the home folder HOME on the host, against the floor the
//         mtools programs set: three times mcopy to a temporary name, fsync
//         of the image, mren over the logo, on a copy of the image;
//         alternated; prints the median nanoseconds of each. With OFFSET
//         "-" (a container image, which the mtools programs cannot read),
//         the confirm alone, and its median.
#include "logo/BuiltInScreen.h"
#include "logo/testing/MadeUpIoSys.h"
#include "logo/testing/ScreenCompressor.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win32/volumes/VolumeRegistry.h"
#include "platform/vcl/controls/Image.h"
#include "platform/vcl/filectrl/DirectoryListBox.h"
#include "platform/vcl/filectrl/FileListBox.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/testing/BitmapBuilder.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Windows.h"
#include "store/LogoStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long long nanoseconds_since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

long long median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void write_bytes(fs::path const& path, std::vector<std::uint8_t> const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void map_drive(std::string const& root)
{
    win32::use_drive_map({ { 'c', fs::absolute(root).string() } });
    win32::reset_current_directories();
    SetCurrentDirectoryA("c:\\");
}

int make_folder(fs::path const& folder, int count)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%05d.%s", i, i < count / 2 ? "bmp" : "txt");
        std::ofstream(folder / name).put('x');
    }
    for (int i = 0; i < 10; ++i)
        fs::create_directories(folder / ("folder" + std::to_string(i)));
    return 0;
}

// A 24-bit bitmap written row by row, so that a large one needs no second
// copy in memory.
void write_gradient_bitmap(fs::path const& path, int width, int height, int bits)
{
    std::size_t const bytes = bits == 32 ? 4 : 3;
    std::uint32_t const stride = (static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bytes) + 3) / 4 * 4;
    std::uint64_t const pixel_bytes = std::uint64_t { stride } * static_cast<std::uint64_t>(height);
    std::vector<std::uint8_t> header(54, 0);
    auto put32 = [&header](std::size_t at, std::uint64_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54 + pixel_bytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    header[26] = 1;
    header[28] = static_cast<std::uint8_t>(bits);
    put32(34, pixel_bytes);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(header.data()), 54);
    std::vector<char> row(stride, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x) * bytes] = static_cast<char>(x * 7 + y);
            row[static_cast<std::size_t>(x) * bytes + 1] = static_cast<char>(y * 3);
            row[static_cast<std::size_t>(x) * bytes + 2] = static_cast<char>(x ^ y);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

int make_bitmap(fs::path const& path, int width, int height, int bits, unsigned long rgb)
{
    if (bits == 24 || bits == 32) {
        write_gradient_bitmap(path, width, height, bits);
        return 0;
    }
    vcl::testing::Colour const colour { static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
        static_cast<std::uint8_t>(rgb) };
    std::vector<vcl::testing::Colour> palette(256, colour);
    vcl::testing::BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    write_bytes(path, vcl::testing::build_indexed_bitmap(layout, palette, [](int, int) { return std::uint8_t { 0 }; }));
    return 0;
}

int list(std::string const& root, std::string const& directory)
{
    map_drive(root);
    vcl::TDirectoryListBox directories(0, 0, 177, 121);
    vcl::TFileListBox files(0, 0, 169, 137);
    directories.OnChange = [&] { files.SetFileName(directories.Directory()); };
    directories.SetDirectory(directory);
    std::printf("%zu\n", files.ItemCount());
    return 0;
}

int lookup(std::string const& root, std::string const& name, std::string const& host_path, int pairs)
{
    map_drive(root);
    constexpr int batch = 10;
    if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "%s is not found\n", name.c_str());
        return 1;
    }
    std::vector<long long> program;
    std::vector<long long> baseline;
    for (int pair = 0; pair < pairs; ++pair) {
        auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            GetFileAttributesA(name.c_str());
        program.push_back(nanoseconds_since(start) / batch);
        start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            struct stat info {};
            stat(host_path.c_str(), &info);
        }
        baseline.push_back(nanoseconds_since(start) / batch);
    }
    std::printf("%lld %lld\n", median(program), median(baseline));
    return 0;
}

class ProbeView : public store::LogoView {
public:
    explicit ProbeView(std::string chosen)
        : m_chosen(std::move(chosen))
    {
    }
    vcl::TPicture& Preview(store::Slot slot) override { return m_previews[static_cast<std::size_t>(slot)]; }
    std::string ChosenFileName() override { return m_chosen; }
    void ShowChooser() override {}
    void HideChooser() override
    {
        if (store != nullptr)
            store->State().ClearChangeFlags();
    }
    // A large bitmap is measured as it is written, unless asked otherwise.
    store::NotALogoAnswer AskAboutNotALogo(std::vector<std::string> const&) override { return answer; }
    store::LogoStore* store = nullptr;
    store::NotALogoAnswer answer = store::NotALogoAnswer::WriteAsItIs;

private:
    std::string m_chosen;
    std::array<vcl::TPicture, 3> m_previews;
};

// The start-up a run begins with, which makes the backup a confirm needs.
void start_up(store::LogoStore& logo_store)
{
    SetCurrentDirectoryA("c:\\home");
    logo_store.StartUpRefresh();
}

void confirm_once(store::LogoStore& logo_store)
{
    for (store::Slot slot : { store::Slot::StartUp, store::Slot::Shutting, store::Slot::Off })
        logo_store.MarkLogo(slot);
    logo_store.Confirm();
    // As the message loop does after the handler: a disk image is let go.
    win32::let_images_go();
}

// What a plain tool does to put one file over three others safely.
void replace_three_times(std::string const& source, std::vector<std::string> const& targets)
{
    for (std::string const& target : targets) {
        std::vector<char> bytes;
        int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        fstat(in, &info);
        bytes.resize(static_cast<std::size_t>(info.st_size));
        if (read(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        close(in);
        std::string const temporary = target + ".tmp";
        int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        fsync(out);
        close(out);
        rename(temporary.c_str(), target.c_str());
    }
}

// Three logos, a home folder with its record, and `other_files` more files
// in c:\windows.
void make_logo_drive(fs::path const& drive, int other_files)
{
    write_bytes(drive / "home" / "logo.dat", {});
    auto const logo = vcl::testing::build_bitmap(320, 400, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
    write_bytes(drive / "logo.sys", logo);
    write_bytes(drive / "windows" / "logow.sys", logo);
    write_bytes(drive / "windows" / "logos.sys", logo);
    for (int i = 0; i < other_files; ++i)
        std::ofstream(drive / "windows" / ("other" + std::to_string(i) + ".dll")).put('x');
}

int confirm(std::string const& root, int other_files, int pairs)
{
    fs::path const drive = fs::absolute(root);
    make_logo_drive(drive, other_files);
    auto const chosen = vcl::testing::build_bitmap(320, 400, [](int x, int y) { return static_cast<std::uint8_t>(x * y); });
    write_bytes(drive / "pick" / "new.bmp", chosen);
    map_drive(root);

    ProbeView view("c:\\pick\\new.bmp");
    store::LogoStore logo_store(view);
    view.store = &logo_store;
    start_up(logo_store);
    std::vector<std::string> const targets { (drive / "logo.sys").string(), (drive / "windows" / "logow.sys").string(),
        (drive / "windows" / "logos.sys").string() };
    std::vector<long long> program;
    std::vector<long long> baseline;
    for (int pair = 0; pair < pairs; ++pair) {
        auto start = Clock::now();
        confirm_once(logo_store);
        program.push_back(nanoseconds_since(start));
        start = Clock::now();
        replace_three_times((drive / "pick" / "new.bmp").string(), targets);
        baseline.push_back(nanoseconds_since(start));
    }
    std::printf("%lld %lld\n", median(program), median(baseline));
    return 0;
}

// Runs a program and waits for it; false when it fails.
bool run(std::vector<std::string> const& arguments)
{
    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int const spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int confirm_image(std::string const& image, std::string const& offset, fs::path const& home, int pairs)
{
    fs::create_directories(home / "home");
    fs::create_directories(home / "pick");
    write_bytes(home / "home" / "logo.dat", {});
    auto const chosen = vcl::testing::build_bitmap(320, 400, [](int x, int y) { return static_cast<std::uint8_t>(x * y); });
    write_bytes(home / "pick" / "new.bmp", chosen);
    win32::use_drive_map({ { 'c', fs::absolute(image).string() }, { 'h', fs::absolute(home).string() } });
    win32::reset_current_directories();

    ProbeView view("h:\\pick\\new.bmp");
    store::LogoStore logo_store(view);
    view.store = &logo_store;
    SetCurrentDirectoryA("h:\\home");
    logo_store.StartUpRefresh();
    win32::let_images_go();
    // The floor is measured on a copy of the image of its own: a change to
    // the program's image by another program would make the program read
    // its folders again, which is not what a confirm costs.
    // With no offset ("-"), the image is a container the mtools programs
    // cannot read: the confirm alone is timed.
    bool const floor = offset != "-";
    std::string const floor_image = image + ".floor";
    if (floor)
        fs::copy_file(image, floor_image, fs::copy_options::overwrite_existing);
    std::string const drive = floor_image + "@@" + offset;
    std::string const source = (home / "pick" / "new.bmp").string();
    int const image_fd = floor ? open(floor_image.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    std::vector<long long> program;
    std::vector<long long> baseline;
    for (int pair = 0; pair < pairs; ++pair) {
        auto start = Clock::now();
        confirm_once(logo_store);
        program.push_back(nanoseconds_since(start));
        if (!floor)
            continue;
        start = Clock::now();
        for (char const* target : { "::/logo.sys", "::/windows/logow.sys", "::/windows/logos.sys" }) {
            std::string const folder = std::string(target).substr(0, std::string(target).rfind('/') + 1);
            if (!run({ "mcopy", "-i", drive, source, folder + "~qvbench.tmp" }) || fsync(image_fd) != 0
                || !run({ "mren", "-D", "o", "-i", drive, folder + "~qvbench.tmp", target }))
                throw std::runtime_error("the mtools programs cannot replace " + std::string(target));
        }
        baseline.push_back(nanoseconds_since(start));
    }
    if (!floor) {
        std::printf("%lld\n", median(program));
        return 0;
    }
    close(image_fd);
    fs::remove(floor_image);
    std::printf("%lld %lld\n", median(program), median(baseline));
    return 0;
}

int load(fs::path const& file)
{
    map_drive(file.parent_path().string());
    vcl::TPicture picture;
    picture.LoadFromFile("c:\\" + file.filename().string());
    // What the preview draws.
    std::vector<unsigned char> const preview = picture.Stretched(161, 161);
    if (preview.empty())
        return 1;
    unsigned sum = 0;
    for (unsigned char byte : preview)
        sum = sum * 31 + byte;
    std::printf("%u\n", sum);
    return 0;
}

int confirm_file(std::string const& root, fs::path const& file)
{
    fs::path const drive = fs::absolute(root);
    make_logo_drive(drive, 0);
    fs::create_directories(drive / "pick");
    fs::create_symlink(fs::absolute(file), drive / "pick" / "new.bmp");
    map_drive(root);
    ProbeView view("c:\\pick\\new.bmp");
    store::LogoStore logo_store(view);
    view.store = &logo_store;
    start_up(logo_store);
    confirm_once(logo_store);
    return 0;
}

int confirm_one(std::string const& root, fs::path const& file)
{
    fs::path const drive = fs::absolute(root);
    make_logo_drive(drive, 0);
    fs::create_directories(drive / "pick");
    fs::create_symlink(fs::absolute(file), drive / "pick" / "new.bmp");
    map_drive(root);
    ProbeView view("c:\\pick\\new.bmp");
    store::LogoStore logo_store(view);
    view.store = &logo_store;
    start_up(logo_store);
    logo_store.MarkLogo(store::Slot::StartUp);
    auto const start = Clock::now();
    bool confirmed = true;
    try {
        logo_store.Confirm();
        if (view.Preview(store::Slot::StartUp).Stretched(161, 161).empty())
            return 1;
    } catch (rtl::Exception const&) {
        confirmed = false;
    }
    std::printf("%lld %s\n", nanoseconds_since(start), confirmed ? "confirmed" : "refused");
    return 0;
}

int answer(std::string const& root, fs::path const& file, std::string const& given)
{
    fs::path const drive = fs::absolute(root);
    make_logo_drive(drive, 0);
    fs::create_directories(drive / "pick");
    fs::create_symlink(fs::absolute(file), drive / "pick" / "new.bmp");
    map_drive(root);
    ProbeView view("c:\\pick\\new.bmp");
    view.answer = given == "make" ? store::NotALogoAnswer::MakeLogo : store::NotALogoAnswer::Cancel;
    store::LogoStore logo_store(view);
    view.store = &logo_store;
    start_up(logo_store);
    logo_store.MarkLogo(store::Slot::StartUp);
    auto const start = Clock::now();
    logo_store.Confirm();
    std::printf("%lld\n", nanoseconds_since(start));
    return 0;
}

int make_rle(fs::path const& path, std::uint64_t run_bytes)
{
    vcl::testing::BitmapLayout layout;
    layout.encoding = vcl::testing::Encoding::RunLength;
    std::vector<std::uint8_t> runs(static_cast<std::size_t>(run_bytes / 2 * 2));
    for (std::size_t at = 0; at < runs.size(); at += 2) {
        runs[at] = 255;
        runs[at + 1] = 1;
    }
    runs.push_back(0);
    runs.push_back(1); // the end of the bitmap
    write_bytes(path, vcl::testing::build_bitmap_file(layout, vcl::testing::standard_palette(), runs));
    return 0;
}

int draw(fs::path const& file)
{
    map_drive(file.parent_path().string());
    vcl::TPicture picture;
    picture.LoadFromFile("c:\\" + file.filename().string());
    auto const start = Clock::now();
    std::vector<unsigned char> const preview = picture.Stretched(161, 161);
    long long const took = nanoseconds_since(start);
    if (preview.empty())
        return 1;
    std::printf("%lld\n", took);
    return 0;
}

int pressure(std::size_t megabytes)
{
    std::size_t const size = megabytes << 20;
    auto* memory = static_cast<char*>(std::malloc(size));
    if (memory == nullptr)
        return 1;
    for (std::size_t at = 0; at < size; at += 4096)
        memory[at] = static_cast<char>(at);
    std::free(memory);
    return 0;
}

}

std::vector<std::uint8_t> read_bytes(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

int make_io_sys(fs::path const& path, fs::path const& bitmap)
{
    write_bytes(path, logo::testing::made_up_io_sys(logo::testing::compress_screen(read_bytes(bitmap))));
    return 0;
}

int built_in_screen(std::string const& root, int runs)
{
    std::uint32_t noise = 1;
    auto const screen = vcl::testing::build_bitmap(320, 400, [&noise](int, int y) {
        noise = noise * 1103515245 + 12345;
        return static_cast<std::uint8_t>(y / 2 + (noise >> 28));
    });
    write_bytes(fs::path(root) / "IO.SYS", logo::testing::made_up_io_sys(logo::testing::compress_screen(screen)));
    map_drive(root);
    std::vector<long long> times;
    for (int i = 0; i < runs; ++i) {
        auto const start = Clock::now();
        auto const found = logo::read_built_in_screen("c:\\io.sys");
        times.push_back(nanoseconds_since(start));
        if (!found || *found != screen)
            throw std::runtime_error("the screen was not found whole");
    }
    std::printf("%lld\n", median(times));
    return 0;
}

int main(int argc, char** argv)
{
    std::vector<std::string> const args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "make-folder")
            return make_folder(args[1], std::stoi(args[2]));
        if (args.size() == 6 && args[0] == "make-bitmap")
            return make_bitmap(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4]),
                std::stoul(args[5], nullptr, 16));
        if (args.size() == 3 && args[0] == "list")
            return list(args[1], args[2]);
        if (args.size() == 5 && args[0] == "lookup")
            return lookup(args[1], args[2], args[3], std::stoi(args[4]));
        if (args.size() == 4 && args[0] == "confirm")
            return confirm(args[1], std::stoi(args[2]), std::stoi(args[3]));
        if (args.size() == 2 && args[0] == "load")
            return load(args[1]);
        if (args.size() == 5 && args[0] == "confirm-image")
            return confirm_image(args[1], args[2], args[3], std::stoi(args[4]));
        if (args.size() == 3 && args[0] == "confirm-file")
            return confirm_file(args[1], args[2]);
        if (args.size() == 4 && args[0] == "answer")
            return answer(args[1], args[2], args[3]);
        if (args.size() == 3 && args[0] == "confirm-one")
            return confirm_one(args[1], args[2]);
        if (args.size() == 3 && args[0] == "make-rle")
            return make_rle(args[1], std::stoull(args[2]));
        if (args.size() == 2 && args[0] == "draw")
            return draw(args[1]);
        if (args.size() == 2 && args[0] == "pressure")
            return pressure(std::stoull(args[1]));
        if (args.size() == 3 && args[0] == "make-io-sys")
            return make_io_sys(args[1], args[2]);
        if (args.size() == 3 && args[0] == "built-in-screen")
            return built_in_screen(args[1], std::stoi(args[2]));
    } catch (std::exception const& error) {
        std::fprintf(stderr, "quorvane-probe: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the comment at the top of bench/Probe.cpp\n");
    return 2;
}
