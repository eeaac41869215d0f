// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive map of temporary folders, for tests.
//
// A TempDrives makes a fresh host folder, maps each given drive letter to a
// subfolder of it (made empty), makes that map the file layer's map with
// every drive at its root and "c:\" (or the first letter given) as the
// current directory. On destruction it removes the folder with everything
// in it, read-only files and folders included, and puts the previous map and
// current directory back.
//
// The helpers work on host paths directly, never through the file layer or
// its system-call seam, so a test can set up and inspect files while it makes
// the layer's calls fail.
#pragma once

#include "platform/win32/rules/Paths.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

class TempDrives {
public:
    explicit TempDrives(std::initializer_list<char> letters = { 'c' });
    ~TempDrives();
    TempDrives(TempDrives const&) = delete;
    TempDrives& operator=(TempDrives const&) = delete;

    // The temporary folder that holds every drive.
    std::string const& base() const { return m_base; }

    // The host folder of a drive's root, for a letter in either case.
    std::string root(char letter) const;

    // Maps c: to the disk or container image at the host path `image` and
    // `letter` to its folder here, and makes "LETTER:\folder" the current
    // directory (the test fails when it cannot be).
    void map_image(std::string const& image, char letter = 'd', std::string_view folder = {}) const;

    // The host path of `relative` ("windows/logow.sys", '/' separated) under
    // a drive's root.
    std::string host_path(char letter, std::string_view relative) const;

    // Writes a host file, making its folders first; the file is replaced if
    // it exists (even when read-only).
    static void write_file(std::string const& host_path, std::string_view bytes);
    // The bytes of a host file; fails the calling test when it cannot be read.
    static std::string read_file(std::string const& host_path);
    static bool exists(std::string const& host_path);
    // Makes a host folder and any missing folders above it.
    static void make_folder(std::string const& host_path);
    // Removes every write permission bit, as a read-only file has on Windows.
    static void make_read_only(std::string const& host_path);
    static void make_writable(std::string const& host_path);
    // The names in a host folder, sorted; "." and ".." left out.
    static std::vector<std::string> list_folder(std::string const& host_path);

private:
    std::string m_base;
    std::map<char, std::string> m_roots;
    // What the fixture found, put back when it goes.
    std::optional<std::map<char, std::string>> m_previous_map;
    std::optional<CurrentDirectories> m_previous_directories;
};

}
