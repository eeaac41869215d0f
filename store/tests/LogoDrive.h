// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive for the tests that break runs part way, and the
// promises the program keeps whatever happens to a run.
//
// The drive c: holds the three system logos, the home folder "c:\home" with
// an empty "logo.dat" (the current directory), a bitmap to choose,
// "c:\bitmaps\new.bmp", and the user's own "c:\temp" with a new logo made
// there, "logo.bmp", and notes. After any run, failed or killed at any
// moment: every system logo holds its content from before the first run or
// the chosen file, byte for byte; the backup folder is absent or holds every
// logo that existed, byte for byte, and the records of the absent logos and
// of the drive; "logo.dat" exists; nothing else on the drive outside the
// home folder has changed, the user's c:\temp included (the program's
// temporary files aside). After the next start, no temporary file of the
// program's pattern is left anywhere.
#pragma once

#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/TempDrives.h"
#include "store/LogoSlots.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace store::tests {

using Bytes = std::vector<std::uint8_t>;

class LogoDrive {
public:
    LogoDrive(std::array<Bytes, 3> old_logos, Bytes chosen_file)
        : logos(std::move(old_logos))
        , chosen(std::move(chosen_file))
    {
        std::filesystem::create_directories(host("windows"));
        std::filesystem::create_directories(host("home"));
        std::filesystem::create_directories(host("bitmaps"));
        for (std::size_t i = 0; i < LogoSlots.size(); ++i)
            write(system_file(i), logos[i]);
        write("home/logo.dat", {});
        write("bitmaps/new.bmp", chosen);
        std::filesystem::create_directories(host("temp"));
        write("temp/logo.bmp", Bytes(chosen.begin(), chosen.begin() + std::min<std::size_t>(chosen.size(), 4096)));
        write("temp/notes.txt", Bytes { 'm', 'i', 'n', 'e' });
        others = other_files();
        SetCurrentDirectoryA("C:\\home");
    }

    // Every file on the drive outside the home folder but the logos and the
    // program's temporary files, with its bytes.
    std::map<std::string, Bytes> other_files() const
    {
        std::map<std::string, Bytes> files;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(host(""))) {
            std::string const relative = std::filesystem::relative(entry.path(), host("")).string();
            bool const logo = relative == system_file(0) || relative == system_file(1) || relative == system_file(2);
            if (entry.is_regular_file() && !relative.starts_with("home/") && !logo
                && !win32::is_temporary_name(entry.path().filename().string()))
                files[relative] = read(relative).value_or(Bytes {});
        }
        return files;
    }

    std::filesystem::path host(std::string const& relative) const
    {
        return std::filesystem::path(drives.root('c')) / relative;
    }

    void write(std::string const& relative, Bytes const& bytes) const
    {
        std::ofstream out(host(relative), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::optional<Bytes> read(std::string const& relative) const
    {
        // In one read: the logos of the kill test are tens of megabytes.
        std::ifstream in(host(relative), std::ios::binary | std::ios::ate);
        if (!in)
            return std::nullopt;
        Bytes bytes(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }

    // The host path of a slot's system logo, under the drive's root.
    static std::string system_file(std::size_t slot)
    {
        std::string path = LogoSlots[slot].system_file + 3; // after "c:\"
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return path;
    }

    // Every promise the drive shows broken, described; empty when all hold.
    std::vector<std::string> broken_promises() const
    {
        std::vector<std::string> broken;
        for (std::size_t i = 0; i < LogoSlots.size(); ++i) {
            auto const now = read(system_file(i));
            if (now != logos[i] && now != chosen)
                broken.push_back(std::string(LogoSlots[i].system_file) + " is neither its old logo nor the chosen file");
        }
        if (std::filesystem::exists(host("home/original"))) {
            for (std::size_t i = 0; i < LogoSlots.size(); ++i) {
                if (read(std::string("home/original/") + LogoSlots[i].backup_name) != logos[i])
                    broken.push_back(std::string("the backup of ") + LogoSlots[i].system_file + " is not whole");
            }
            if (read("home/original/absent.dat") != Bytes {})
                broken.push_back("the backup's record of absent logos is not there");
            std::string const record = "folder " + drives.root('c') + "\r\n";
            if (read("home/original/drive.dat") != Bytes(record.begin(), record.end()))
                broken.push_back("the backup's drive record is not there");
        }
        if (other_files() != others)
            broken.push_back("a file on the drive other than the logos has changed");
        if (!std::filesystem::is_regular_file(host("home/logo.dat")))
            broken.push_back("logo.dat is gone");
        return broken;
    }

    bool backup_is_whole() const
    {
        return std::filesystem::is_directory(host("home/original")) && broken_promises().empty();
    }

    // Host paths of files and folders of the temporary pattern on the drive.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(host("")))
            if (win32::is_temporary_name(entry.path().filename().string()))
                found.push_back(entry.path().string());
        return found;
    }

    win32::TempDrives drives { 'c' };
    std::array<Bytes, 3> const logos;
    Bytes const chosen;
    // What other_files() gave before the first run.
    std::map<std::string, Bytes> others;
};

}
