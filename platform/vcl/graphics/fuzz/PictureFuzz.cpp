// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a picture's load and save through the file layer. The input
// is a whole bitmap file, written as "c:\in.bmp" on a drive mapped to a
// temporary folder, loaded, and saved as "c:\out.bmp". Besides the
// sanitizers' checks, the target stops on any result the bytes alone say is
// wrong: a load that raised the wrong error (or none), a held image other
// than the file after its header, a saved file that differs from the input
// in any byte, a temporary file left behind, or a load that asks for a
// drawable picture judging the file otherwise than the plain load and the
// decoder do.
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/graphics/BitmapDecoder.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/win32/rules/LittleEndian.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(char const* what)
{
    std::fprintf(stderr, "picture_fuzz: %s\n", what);
    std::abort();
}

// The drive's folder, made on the first input and removed when the process
// exits. Held in a plain array, which the exit handler can still read.
char drive_folder[] = "/tmp/quorvane-picture-fuzz-XXXXXX";

void remove_drive()
{
    std::string const root = drive_folder;
    unlink((root + "/in.bmp").c_str());
    unlink((root + "/out.bmp").c_str());
    rmdir(root.c_str());
}

std::string drive_root()
{
    static bool const made = [] {
        if (!mkdtemp(drive_folder))
            fail("cannot make the drive folder");
        win32::use_drive_map({ { 'c', drive_folder } });
        win32::reset_current_directories();
        // What reaches the disk after a save is not what this target checks;
        // flushing every saved file would only slow the search.
        win32::sys_calls().fsync = [](int) { return 0; };
        std::atexit(remove_drive);
        return true;
    }();
    (void)made;
    return drive_folder;
}

void write_host(std::string const& path, std::uint8_t const* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    if (!out)
        fail("cannot write the input file");
}

Bytes read_host(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("the saved file is missing");
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> names_in(std::string const& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

// The load's error as the file's bytes decide it, "" for none.
std::string expected_load_error(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return "";
    if (size < 14)
        return "Stream read error";
    if (data[0] != 'B' || data[1] != 'M' || size < 18)
        return "Bitmap image is not valid";
    std::uint32_t const info_size = win32::read_le32(std::span(data, size), 14);
    return info_size == 40 || info_size == 12 ? "" : "Bitmap image is not valid";
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const root = drive_root();
    write_host(root + "/in.bmp", data, size);
    unlink((root + "/out.bmp").c_str());

    vcl::TPicture picture;
    std::string error;
    try {
        picture.LoadFromFile("c:\\in.bmp");
    } catch (rtl::Exception const& e) {
        error = e.Message();
    }
    if (error != expected_load_error(data, size))
        fail("the load raised the wrong error");

    // A load that asks for a picture that can be drawn takes exactly the
    // files the plain load takes and the decoder draws.
    bool const drawable = error.empty() && picture.Drawable();
    vcl::TPicture checked;
    std::string checked_error;
    try {
        checked.LoadFromFile("c:\\in.bmp", vcl::LoadCheck::Drawable);
    } catch (rtl::Exception const& e) {
        checked_error = e.Message();
    }
    if (drawable != checked_error.empty() || (drawable && checked.Image() != picture.Image())
        || (!drawable && checked_error != (error.empty() ? "Bitmap image is not valid" : error)))
        fail("the load of a drawable picture judged the file wrongly");
    if (drawable != (picture.Pixels() != nullptr))
        fail("Drawable() and Pixels() disagree");
    if (!error.empty()) {
        if (picture.Kind() != vcl::GraphicKind::None)
            fail("a failed load changed the picture");
        return 0;
    }
    Bytes const held = size == 0 ? Bytes() : Bytes(data + 14, data + size);
    if (picture.Kind() != vcl::GraphicKind::Bitmap || picture.Image() != held)
        fail("the held image is not the file after its header");
    if (vcl::PixelImage const* pixels = picture.Pixels()) {
        if (pixels->width <= 0 || pixels->height <= 0 || pixels->width > vcl::max_bitmap_side
            || pixels->height > vcl::max_bitmap_side
            || pixels->rgba.size() != std::size_t(pixels->width) * std::size_t(pixels->height) * 4)
            fail("decoded pixels of the wrong shape");
    }

    error.clear();
    try {
        picture.SaveToFile("c:\\out.bmp");
    } catch (rtl::Exception const& e) {
        error = e.Message();
    }
    if (size == 0) {
        if (error != "Bitmap image is not valid" || names_in(root).size() != 1)
            fail("an empty picture was saved");
        return 0;
    }
    if (!error.empty())
        fail("the save failed");
    // The file is written as it was read, its header included.
    Bytes const saved = read_host(root + "/out.bmp");
    if (saved != Bytes(data, data + size))
        fail("the saved file is not the file loaded");
    if (names_in(root).size() != 2)
        fail("a temporary file was left behind");
    return 0;
}
