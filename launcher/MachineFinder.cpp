// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the Windows 95/98/ME machines the user already has.
#include "launcher/MachineFinder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace launcher {

namespace {

// The longest configuration file read: emulators write a few kilobytes.
constexpr std::streamoff LargestConfig = 4 * 1024 * 1024;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The sizes are compared first because the subtraction is unsigned and would wrap for a text
// shorter than the ending. Case counts, so callers that accept any case pass a lowered name.
bool ends_with(std::string const& text, std::string const& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A reason may span several lines, while each note is promised to be one line.
std::string one_line(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// One Search serves a whole find_machines call, so the listings, the disks already seen and the
// machines found are shared by all emulators. It keeps references to the two callbacks and must
// not outlive them. `note` is called unchecked and has to hold a function; `found` may be empty.
class Search {
public:
    Search(std::function<void(std::string const&)> const& note, std::function<void(Machine const&)> const& found)
        : m_note(note)
        , m_found(found)
    {
    }

    // The entries of a folder, sorted; none, silently, when it is not
    // there; none, with a note, when it cannot be read.
    std::vector<std::string> entries(std::string const& folder)
    {
        // A folder is listed once, however many searches look in it.
        if (auto const known = m_listed.find(folder); known != m_listed.end())
            return known->second;
        // A failed listing is kept too, as an empty one, so an unreadable folder is noted once and
        // not again by each later search.
        return m_listed[folder] = listing(folder);
    }

    std::vector<std::string> listing(std::string const& folder)
    {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            if (errno != ENOENT && errno != ENOTDIR)
                m_note("cannot read the folder " + folder + ": " + std::strerror(errno));
            return names;
        }
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it has to be cleared before the loop.
        errno = 0;
        while (dirent const* entry = ::readdir(dir)) {
            std::string const name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        // Checked before closedir, which may change errno. The names read so far are still
        // returned.
        if (errno != 0)
            m_note("cannot read the folder " + folder + " to its end: " + std::strerror(errno));
        ::closedir(dir);
        // readdir gives no useful order. Sorting makes runs repeatable, which matters because the
        // first place that names a disk gives the machine its name.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Goes one level down only. stat follows links, so a link to a folder counts as a folder, and
    // a link whose target is gone is passed over silently as ENOENT.
    std::vector<std::string> subfolders(std::string const& folder)
    {
        std::vector<std::string> folders;
        for (std::string const& name : entries(folder)) {
            struct stat info {};
            std::string const path = folder + "/" + name;
            if (::stat(path.c_str(), &info) == 0) {
                if (S_ISDIR(info.st_mode))
                    folders.push_back(path);
            } else if (errno != ENOENT) {
                // Not looked at is not "not a folder": the user is told.
                m_note("cannot look at " + path + ": " + std::strerror(errno));
            }
        }
        return folders;
    }

    // The text of a configuration file; nothing, silently, when it is not
    // there; nothing, with a note, when it cannot be read.
    std::optional<std::string> read_config(std::string const& file)
    {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                skipped(file, std::strerror(errno));
            return std::nullopt;
        }
        // Settled before the file is opened, since opening something like a named pipe could block
        // the search.
        if (!S_ISREG(info.st_mode)) {
            skipped(file, S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a regular file");
            return std::nullopt;
        }
        // A file of exactly 4194304 bytes is still read; one byte more is skipped.
        if (info.st_size > LargestConfig) {
            skipped(file, "it is larger than a configuration file can be");
            return std::nullopt;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            skipped(file, std::strerror(errno));
            return std::nullopt;
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) {
            skipped(file, "it cannot be read to its end");
            return std::nullopt;
        }
        // An empty file gives an empty string, not nullopt, so its reader still runs and decides
        // what that means.
        return text.str();
    }

    // Reads a configuration file with its reader, looking at each disk.
    template <class Reader>
    void config(std::string const& file, Reader const& reader)
    {
        auto const text = read_config(file);
        if (!text)
            return;
        // Declared outside the try so that the disks are looked at after it: only the reader's
        // ConfigError is taken as a fault of this file. A reader that throws yields no disks at
        // all, and other exceptions pass through.
        std::vector<DiskRef> disks;
        try {
            disks = reader(file, *text);
        } catch (ConfigError const& error) {
            skipped(file, error.what());
            return;
        }
        for (DiskRef const& disk : disks)
            look(disk);
    }

    // Every search ends here. The disk is marked as seen by device and inode before it is opened,
    // so links and differing spellings of one file count as one, and a disk that is unreadable or
    // without Windows 9x is not opened or noted again. A missing disk has no inode to record and
    // is noted each time it is named.
    void look(DiskRef const& disk)
    {
        struct stat info {};
        if (::stat(disk.path.c_str(), &info) != 0) {
            m_note(std::string("passed over ") + disk.path + " of the " + emulator_name(disk.emulator) + " machine "
                + disk.machine + ": " + std::strerror(errno));
            return;
        }
        // Each disk once, however many places name it.
        if (!m_seen.insert({ info.st_dev, info.st_ino }).second)
            return;
        Machine machine { disk, look_at_disk(disk.path) };
        if (machine.look.kind == DiskLook::Kind::Unreadable) {
            m_note(std::string("passed over ") + disk.path + " of the " + emulator_name(disk.emulator) + " machine "
                + disk.machine + ": " + one_line(machine.look.problem));
            return;
        }
        // A readable disk with anything else on it is no problem to report, so it is dropped
        // without a note.
        if (machine.look.kind != DiskLook::Kind::Windows9x)
            return;
        // Has to come before the move below, which empties `machine`, and before the next
        // look_at_disk. The reference is good only during the call.
        if (m_found)
            m_found(machine);
        m_machines.push_back(std::move(machine));
    }

    void skipped(std::string const& file, std::string const& reason)
    {
        m_note("skipped " + file + ": " + one_line(reason));
    }

    // Moves the list out, so it is called once, after the last search.
    std::vector<Machine> take() { return std::move(m_machines); }

private:
    std::function<void(std::string const&)> const& m_note;
    std::function<void(Machine const&)> const& m_found;
    // Device and inode together, since inode numbers are unique only within one device.
    std::set<std::pair<dev_t, ino_t>> m_seen;
    std::map<std::string, std::vector<std::string>> m_listed;
    std::vector<Machine> m_machines;
};

bool is_image_name(std::string const& name)
{
    static char const* const extensions[]
        = { ".img", ".ima", ".raw", ".hdd", ".vhd", ".vhdx", ".vdi", ".vmdk", ".qcow2", ".qcow", ".qed" };
    std::string const lowered = lower(name);
    return std::any_of(std::begin(extensions), std::end(extensions),
        [&](char const* extension) { return ends_with(lowered, extension); });
}

bool is_bochs_name(std::string const& name)
{
    return name == "bochsrc" || name == ".bochsrc" || name == "bochsrc.txt" || ends_with(lower(name), ".bxrc");
}

// rfind with position 0 tests only the start: "DOSBox-X-win98.conf" passes, "my-dosbox-x.conf"
// does not.
bool is_dosbox_x_name(std::string const& name)
{
    std::string const lowered = lower(name);
    return lowered.rfind("dosbox-x", 0) == 0 && ends_with(lowered, ".conf");
}

// An unset, empty or relative value gives `otherwise`; the XDG rules call for absolute paths.
std::string environment_folder(char const* name, std::string const& otherwise)
{
    char const* value = std::getenv(name);
    return value && value[0] == '/' ? value : otherwise;
}

}

Places user_places()
{
    Places places;
    char const* home = std::getenv("HOME");
    // Without HOME this is empty, and the default folders become "/.config" and "/.local/share".
    places.home = home ? home : "";
    places.config_home = environment_folder("XDG_CONFIG_HOME", places.home + "/.config");
    places.data_home = environment_folder("XDG_DATA_HOME", places.home + "/.local/share");
    return places;
}

// The order of the searches is part of the result: configuration files come before bare images, so
// a disk named by both keeps its emulator and machine name.
std::vector<Machine> find_machines(Places const& places, std::function<void(std::string const&)> const& note,
    std::function<void(Machine const&)> const& found)
{
    Search search(note, found);
    std::string const& home = places.home;

    for (std::string const& folder : { places.config_home + "/libvirt/qemu", places.system_root + "/etc/libvirt/qemu" }) {
        for (std::string const& name : search.entries(folder)) {
            if (ends_with(name, ".xml"))
                search.config(folder + "/" + name, libvirt_domain_disks);
        }
    }

    // Filled by both registries and by the folder scan, and read only after all three.
    std::vector<std::string> vbox_files;
    for (std::string const& registry : { places.config_home + "/VirtualBox/VirtualBox.xml", home + "/.VirtualBox/VirtualBox.xml" }) {
        // Binds vbox_files, because config calls its reader with just the file and its text.
        search.config(registry, [&](std::string const& file, std::string const& text) {
            return virtualbox_registry_disks(file, text, vbox_files);
        });
    }
    for (std::string const& machine_folder : search.subfolders(home + "/VirtualBox VMs")) {
        for (std::string const& name : search.entries(machine_folder)) {
            if (ends_with(name, ".vbox"))
                vbox_files.push_back(machine_folder + "/" + name);
        }
    }
    // Compares paths as text. A .vbox reached by two spellings is read twice, but look still lists
    // its disks once.
    std::set<std::string> vbox_read;
    for (std::string const& file : vbox_files) {
        if (vbox_read.insert(file).second)
            search.config(file, virtualbox_machine_disks);
    }

    std::string const box86_machines = places.data_home + "/86Box/Virtual Machines";
    std::vector<std::string> const usual = { home + "/VMs", home + "/vms", home + "/VirtualBox VMs", box86_machines };
    // Each usual folder and each of its subfolders.
    std::vector<std::string> usual_and_below;
    // With ~/VMs, ~/VMs/win98/86box.cfg is found but ~/VMs/old/win98/86box.cfg is not.
    for (std::string const& folder : usual) {
        usual_and_below.push_back(folder);
        for (std::string const& below : search.subfolders(folder))
            usual_and_below.push_back(below);
    }

    std::set<std::string> box86_read;
    for (std::string const& folder : usual_and_below) {
        // Tried without listing the folder, as read_config is silent about a file that is not
        // there.
        std::string const file = folder + "/86box.cfg";
        if (box86_read.insert(file).second)
            search.config(file, box86_machine_disks);
    }

    std::string const pcem_configs = home + "/.pcem/configs";
    for (std::string const& name : search.entries(pcem_configs)) {
        if (ends_with(lower(name), ".cfg"))
            search.config(pcem_configs + "/" + name, pcem_machine_disks);
    }

    std::string const dosbox_x_configs = places.config_home + "/dosbox-x";
    for (std::string const& name : search.entries(dosbox_x_configs)) {
        if (ends_with(lower(name), ".conf"))
            search.config(dosbox_x_configs + "/" + name, dosbox_x_disks);
    }
    for (std::string const& folder : usual_and_below) {
        for (std::string const& name : search.entries(folder)) {
            // Stricter than in DOSBox-X's own folder, where any .conf is read: here the files may
            // belong to other programs.
            if (is_dosbox_x_name(name))
                search.config(folder + "/" + name, dosbox_x_disks);
        }
    }

    // Named on its own because the home folder itself is not among the usual folders.
    search.config(home + "/.bochsrc", bochs_disks);
    for (std::string const& folder : usual_and_below) {
        for (std::string const& name : search.entries(folder)) {
            if (is_bochs_name(name))
                search.config(folder + "/" + name, bochs_disks);
        }
    }

    for (std::string const& images :
        { places.data_home + "/gnome-boxes/images", home + "/.var/app/org.gnome.Boxes/data/gnome-boxes/images" }) {
        for (std::string const& name : search.entries(images)) {
            struct stat info {};
            std::string const path = images + "/" + name;
            // No extension is asked for here, and the whole file name becomes the machine's name.
            if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                search.look({ Emulator::GnomeBoxes, name, path });
        }
    }

    // A copy, extended with the libvirt image folders, which are searched for images only.
    std::vector<std::string> image_folders = usual_and_below;
    for (std::string const& folder : { places.data_home + "/libvirt/images", places.system_root + "/var/lib/libvirt/images" }) {
        image_folders.push_back(folder);
        for (std::string const& below : search.subfolders(folder))
            image_folders.push_back(below);
    }
    for (std::string const& folder : image_folders) {
        for (std::string const& name : search.entries(folder)) {
            struct stat info {};
            std::string const path = folder + "/" + name;
            if (is_image_name(name) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                // is_image_name has ensured there is a dot. "win98.old.img" gives the machine
                // "win98.old".
                auto const dot = name.rfind('.');
                search.look({ Emulator::Folder, name.substr(0, dot), path });
            }
        }
    }
    return search.take();
}

}
