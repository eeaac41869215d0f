// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive for the tests that break runs part way, and the
// promises the program keeps whatever happens to a run.
//
// The drive c: is of one of two kinds:
// - a host folder, holding the home folder "c:\home" too and the bitmap to
//   choose, "c:\bitmaps\new.bmp";
// - a FAT disk image, a virtual machine's disk, with the home folder and the
//   bitmap to choose on a host drive, "h:\home" and "h:\bitmaps\new.bmp", as
//   a user has it who points c: at the machine's disk (and as the image demo
//   does). The image's files are read for the checks with mtools, and
//   fsck.fat must find nothing wrong in it.
// Either way c: holds the three system logos (on the image under the upper
// case 8.3 names Windows writes) and the user's own "c:\temp" with a new logo
// made there, "logo.bmp", and notes (an image can be made without it, for
// the sweeps that fail every call, whose runs it makes more and longer);
// the home folder holds an empty
// "logo.dat" and is the current directory.
//
// After any run, failed or killed at any moment: every system logo holds its
// content from before the first run or the chosen file, byte for byte; the
// backup folder is absent or holds every logo that existed, byte for byte,
// and the records of the absent logos and of the drive; "logo.dat" exists;
// nothing else on the drives outside the home folder has changed, the user's
// c:\temp included (the program's temporary files aside; on the image every
// entry keeps its name, its case and its attributes, the logos' included).
// After the next start, no temporary file of the program's pattern is left
// anywhere.
#pragma once

#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/Windows.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "store/LogoSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace store::tests {

using Bytes = std::vector<std::uint8_t>;

enum class DriveKind {
    HostFolder,
    FatImage,
};

inline char const* name_of(DriveKind kind)
{
    return kind == DriveKind::HostFolder ? "Folder" : "Image";
}

inline void PrintTo(DriveKind kind, std::ostream* out)
{
    *out << name_of(kind);
}

class LogoDrive {
public:
    // `image_kind` is the kind of disk made for a FAT drive; it must hold
    // the logos and, while a logo is replaced, a second copy of the chosen
    // file; `users_temp` says whether it holds the user's c:\temp too.
    LogoDrive(DriveKind drive_kind, std::array<Bytes, 3> old_logos, Bytes chosen_file,
        win32::testing::ImageKind image_kind = win32::testing::ImageKind::PartitionedFat16, bool users_temp = true)
        : kind(drive_kind)
        , logos(std::move(old_logos))
        , chosen(std::move(chosen_file))
    {
        Bytes const users_logo(chosen.begin(), chosen.begin() + std::min<std::size_t>(chosen.size(), 4096));
        Bytes const notes { 'm', 'i', 'n', 'e' };
        std::filesystem::create_directories(home_host(""));
        std::filesystem::create_directories(on_home_drive("bitmaps"));
        write_host(home_host("logo.dat"), {});
        write_host(on_home_drive("bitmaps/new.bmp"), chosen);
        if (kind == DriveKind::HostFolder) {
            std::filesystem::create_directories(host("windows"));
            for (std::size_t i = 0; i < LogoSlots.size(); ++i)
                write_logo(i, logos[i]);
            std::filesystem::create_directories(host("temp"));
            write_host(host("temp/logo.bmp"), users_logo);
            write_host(host("temp/notes.txt"), notes);
        } else {
            Model const& model = made_image(image_kind, users_temp ? std::vector<Bytes> { users_logo, notes } : std::vector<Bytes> {});
            image.emplace(*model.image, drives.base() + "/win98.img");
            // The drive's image is a copy of the model's bytes: its files
            // and entries are the model's, read once.
            others = other_files(model.files);
            image_entries = but_temporaries(model.entries);
            drives.map_image(image->path(), 'h', "home");
            char label[MAX_PATH + 1] = {};
            DWORD serial = 0;
            EXPECT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, &serial, nullptr, nullptr, nullptr, 0));
            char serial_text[16];
            std::snprintf(serial_text, sizeof serial_text, "%04X-%04X", unsigned(serial >> 16), unsigned(serial & 0xFFFF));
            drive_record = std::string("serial ") + serial_text + "\r\nlabel " + label + "\r\n";
            EXPECT_EQ(std::string(label), "WIN98");
        }
        if (kind == DriveKind::HostFolder) {
            drive_record = "folder " + drives.root('c') + "\r\n";
            others = other_files({});
        }
        SetCurrentDirectoryA(home_dir().c_str());
    }

    // The home folder, as the program names it, and the chosen file.
    std::string home_dir() const { return kind == DriveKind::HostFolder ? "C:\\home" : "H:\\home"; }
    std::string chosen_path() const
    {
        return kind == DriveKind::HostFolder ? "c:\\bitmaps\\new.bmp" : "h:\\bitmaps\\new.bmp";
    }

    // The host path of `relative` in the home folder.
    std::string home_host(std::string const& relative) const { return on_home_drive("home/" + relative); }

    // A slot's system logo, or nothing when it is not there.
    std::optional<Bytes> read_logo(std::size_t slot) const
    {
        if (kind == DriveKind::HostFolder)
            return read_host(host(system_file(slot)));
        return logo_in(image->files(), slot);
    }

    void write_logo(std::size_t slot, Bytes const& bytes) const
    {
        if (kind == DriveKind::HostFolder)
            write_host(host(system_file(slot)), bytes);
        else
            image->write_file(image_name(slot), std::string(bytes.begin(), bytes.end()));
    }

    // Every promise the drive shows broken, described; empty when all hold.
    std::vector<std::string> broken_promises() const
    {
        std::vector<std::string> broken;
        // The image is read once for all the checks.
        std::map<std::string, std::string> const files = image ? image->files() : std::map<std::string, std::string> {};
        std::map<std::string, std::string> const entries = image ? image->entries() : std::map<std::string, std::string> {};
        for (std::size_t i = 0; i < LogoSlots.size(); ++i) {
            auto const now = image ? logo_in(files, i) : read_host(host(system_file(i)));
            if (now != logos[i] && now != chosen)
                broken.push_back(std::string(LogoSlots[i].system_file) + " is neither its old logo nor the chosen file");
        }
        if (std::filesystem::exists(home_host("original"))) {
            for (std::size_t i = 0; i < LogoSlots.size(); ++i) {
                if (read_host(home_host(std::string("original/") + LogoSlots[i].backup_name)) != logos[i])
                    broken.push_back(std::string("the backup of ") + LogoSlots[i].system_file + " is not whole");
            }
            if (read_host(home_host("original/absent.dat")) != Bytes {})
                broken.push_back("the backup's record of absent logos is not there");
            if (read_host(home_host("original/drive.dat")) != Bytes(drive_record.begin(), drive_record.end()))
                broken.push_back("the backup's drive record is not there");
        }
        if (other_files(files) != others)
            broken.push_back("a file on the drive other than the logos has changed");
        if (image) {
            if (auto const now = but_temporaries(entries); now != image_entries)
                broken.push_back("the image's entries have changed: " + described(now));
            if (std::string const check = image->check(); check != "0")
                broken.push_back("fsck.fat finds the image's file system damaged: " + check);
        }
        if (!std::filesystem::is_regular_file(home_host("logo.dat")))
            broken.push_back("logo.dat is gone");
        return broken;
    }

    bool backup_is_whole() const
    {
        return std::filesystem::is_directory(home_host("original")) && broken_promises().empty();
    }

    // Files and folders of the temporary pattern on the drives: host paths,
    // and on the image its paths inside.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(drives.base()))
            if (win32::is_temporary_name(entry.path().filename().string()))
                found.push_back(entry.path().string());
        if (image) {
            for (auto const& [inside, attributes] : image->entries())
                if (win32::is_temporary_name(inside.substr(inside.rfind('/') + 1)))
                    found.push_back("c: image " + inside);
        }
        return found;
    }

    DriveKind const kind;
    win32::TempDrives drives { 'c', 'h' };
    std::optional<win32::testing::DiskImage> image;
    std::array<Bytes, 3> const logos;
    Bytes const chosen;
    // What the backup's drive record must say.
    std::string drive_record;
    // What other_files() and the image's entries were before the first run.
    std::map<std::string, Bytes> others;
    std::map<std::string, std::string> image_entries;

private:
    // The host path of a slot's system logo on a folder drive, and its path
    // inside an image.
    static std::string system_file(std::size_t slot)
    {
        std::string path = LogoSlots[slot].system_file + 3; // after "c:\"
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return path;
    }
    static std::string image_name(std::size_t slot)
    {
        std::string path = system_file(slot);
        for (char& c : path)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return path;
    }

    std::filesystem::path host(std::string const& relative) const
    {
        return std::filesystem::path(drives.root('c')) / relative;
    }
    std::string on_home_drive(std::string const& relative) const
    {
        return drives.host_path(kind == DriveKind::HostFolder ? 'c' : 'h', relative);
    }

    // An image of `image_kind` with the logos and the user's c:\temp (`temp`:
    // its logo and its notes, or nothing for no c:\temp), made
    // once for each content and copied for each drive, since the sweep makes
    // a drive for every run; with its files and entries.
    struct Model {
        std::string folder;
        std::vector<Bytes> content;
        std::unique_ptr<win32::testing::DiskImage> image;
        std::map<std::string, std::string> files;
        std::map<std::string, std::string> entries;
        ~Model()
        {
            if (!folder.empty())
                std::filesystem::remove_all(folder);
        }
    };
    Model const& made_image(win32::testing::ImageKind image_kind, std::vector<Bytes> const& temp) const
    {
        static Model model;
        std::vector<Bytes> content(logos.begin(), logos.end());
        content.insert(content.end(), temp.begin(), temp.end());
        content.push_back(Bytes { static_cast<std::uint8_t>(image_kind) });
        if (model.image && model.content == content)
            return model;
        if (model.folder.empty()) {
            char pattern[] = "/tmp/quorvane-model-image-XXXXXX";
            model.folder = ::mkdtemp(pattern);
        }
        model.image = std::make_unique<win32::testing::DiskImage>(model.folder + "/model.img", image_kind, "WIN98");
        for (std::size_t i = 0; i < LogoSlots.size(); ++i)
            model.image->write_file(image_name(i), std::string(logos[i].begin(), logos[i].end()));
        if (!temp.empty()) {
            model.image->write_file("TEMP/LOGO.BMP", std::string(temp[0].begin(), temp[0].end()));
            model.image->write_file("TEMP/NOTES.TXT", std::string(temp[1].begin(), temp[1].end()));
        }
        model.files = model.image->files();
        model.entries = model.image->entries();
        model.content = std::move(content);
        return model;
    }

    static std::optional<Bytes> logo_in(std::map<std::string, std::string> const& files, std::size_t slot)
    {
        auto const found = files.find(image_name(slot));
        if (found == files.end())
            return std::nullopt;
        return bytes_of(found->second);
    }

    // Every file on the drives outside the home folder but the logos and
    // the program's temporary files, with its bytes; those of the image
    // are `image_files`.
    std::map<std::string, Bytes> other_files(std::map<std::string, std::string> const& image_files) const
    {
        std::map<std::string, Bytes> files;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(drives.base())) {
            std::string const relative = std::filesystem::relative(entry.path(), drives.base()).string();
            bool logo = false;
            for (std::size_t i = 0; i < LogoSlots.size(); ++i)
                logo = logo || entry.path() == host(system_file(i));
            bool const home = entry.path().string().starts_with(home_host(""));
            bool const the_image = image && entry.path().string().starts_with(image->path());
            if (entry.is_regular_file() && !home && !logo && !the_image
                && !win32::is_temporary_name(entry.path().filename().string()))
                files[relative] = read_host(entry.path()).value_or(Bytes {});
        }
        for (auto const& [inside, bytes] : image_files) {
            bool const logo = inside == image_name(0) || inside == image_name(1) || inside == image_name(2);
            if (!logo && !win32::is_temporary_name(inside.substr(inside.rfind('/') + 1)))
                files["c: image " + inside] = bytes_of(bytes);
        }
        return files;
    }

    // The image's entries with their attributes, but those of the
    // temporary pattern.
    static std::map<std::string, std::string> but_temporaries(std::map<std::string, std::string> const& all)
    {
        std::map<std::string, std::string> entries;
        for (auto const& [inside, attributes] : all)
            if (!win32::is_temporary_name(inside.substr(inside.rfind('/') + 1)))
                entries[inside] = attributes;
        return entries;
    }

    static std::string described(std::map<std::string, std::string> const& entries)
    {
        std::string text;
        for (auto const& [inside, attributes] : entries)
            text += inside + " (" + attributes + ") ";
        return text;
    }

    static Bytes bytes_of(std::string const& text) { return Bytes(text.begin(), text.end()); }

    static void write_host(std::filesystem::path const& path, Bytes const& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::optional<Bytes> read_host(std::filesystem::path const& path)
    {
        // In one read: the logos of the kill test are tens of megabytes.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in)
            return std::nullopt;
        Bytes bytes(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
};

}
