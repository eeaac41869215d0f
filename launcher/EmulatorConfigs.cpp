// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the disks that each emulator's own files name.
#include "launcher/EmulatorConfigs.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace launcher {

namespace {

// "/vm/a.cfg" gives "/vm", "/a.cfg" gives "/" and a bare "a.cfg" gives ".", so the result can be
// joined to a relative name without being empty.
std::string folder_of(std::string const& file)
{
    auto const slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string base_name(std::string const& path)
{
    auto const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the last dot counts, so "win.98.img" becomes "win.98"; a name that starts with its only
// dot, such as ".bochsrc", stays whole instead of becoming empty.
std::string without_extension(std::string const& name)
{
    auto const dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The carriage return is among the blanks, so lines of files with Windows line ends come out
// clean. Text of blanks alone gives an empty string.
std::string trimmed(std::string const& text)
{
    auto const first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    auto const last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes off one matching pair. The size check keeps a single quote character from counting as both
// ends.
std::string unquoted(std::string const& text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// --- XML, through libxml2 ----------------------------------------------

struct XmlDocument {
    // Owns the whole tree. Every xmlNode pointer taken from it dies with it, so the holder has to
    // outlive the nodes in the function that reads them.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc { nullptr, xmlFreeDoc };
};

// The root returned belongs to `holder`. Text that does not parse, or has no root element, ends in
// a ConfigError, so callers never get a null root.
xmlNode* parse_xml(XmlDocument& holder, std::string const& file, std::string const& text)
{
    // No network, no entities fetched: only the text given is read.
    holder.doc.reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), file.c_str(), nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!holder.doc) {
        xmlError const* error = xmlGetLastError();
        std::string reason = error && error->message ? trimmed(error->message) : "not well-formed XML";
        if (error && error->line > 0)
            reason = "line " + std::to_string(error->line) + ": " + reason;
        throw ConfigError(reason);
    }
    xmlNode* root = xmlDocGetRootElement(holder.doc.get());
    if (!root)
        throw ConfigError("no root element");
    return root;
}

// The type is tested because text and comment nodes sit among the children too. libxml2 keeps the
// namespace prefix out of `name`, so elements match whatever namespace the file declares.
bool named(xmlNode const* node, char const* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

// Looks at direct children only, in file order. A null parent gives an empty list, which lets the
// readers below chain lookups through elements that may be absent without testing each step.
std::vector<xmlNode*> children_named(xmlNode* parent, char const* name)
{
    std::vector<xmlNode*> found;
    if (!parent)
        return found;
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (named(child, name))
            found.push_back(child);
    }
    return found;
}

xmlNode* child_named(xmlNode* parent, char const* name)
{
    auto const found = children_named(parent, name);
    return found.empty() ? nullptr : found.front();
}

// A missing node, a missing attribute and an empty one all give an empty string. xmlGetProp hands
// over a copy, which has to be freed here.
std::string attribute(xmlNode* node, char const* name)
{
    if (!node)
        return {};
    xmlChar* value = xmlGetProp(node, reinterpret_cast<xmlChar const*>(name));
    if (!value)
        return {};
    std::string text(reinterpret_cast<char const*>(value));
    xmlFree(value);
    return text;
}

std::string text_of(xmlNode* node)
{
    if (!node)
        return {};
    xmlChar* value = xmlNodeGetContent(node);
    if (!value)
        return {};
    std::string text(reinterpret_cast<char const*>(value));
    xmlFree(value);
    return trimmed(text);
}

// The top-level hard disks of a VirtualBox media registry: a differencing
// disk (a snapshot's) is a child of the disk it is based on and is not read
// apart from it.
void virtualbox_media(xmlNode* registry_owner, std::string const& file, std::string const& machine,
    std::vector<DiskRef>& disks)
{
    // Either element may be absent; the null passes through and the loop has nothing to do.
    xmlNode* hard_disks = child_named(child_named(registry_owner, "MediaRegistry"), "HardDisks");
    for (xmlNode* disk : children_named(hard_disks, "HardDisk")) {
        std::string const location = attribute(disk, "location");
        if (location.empty())
            continue;
        std::string const path = path_beside(file, location);
        // With no machine given, a disk is called after its own file: "/vm/Win98.vdi" is listed as
        // "Win98".
        disks.push_back({ Emulator::VirtualBox, machine.empty() ? without_extension(base_name(path)) : machine, path });
    }
}

// --- Files of sections and keys ------------------------------------------

struct IniLine {
    std::string section; // lower case, without the brackets
    std::string key;     // lower case; empty for a line that is no "key = value"
    // Keeps its case and any quotes, as paths may depend on both.
    std::string value;
    std::string line;    // the whole line, trimmed
};

// Lines before the first header have an empty section. Under "[Hard Disks]", the line "HDD_01_fn =
// C.img" gives section "hard disks", key "hdd_01_fn" and value "C.img". Lines without an equals
// sign are kept as well, since the commands of an autoexec section are such lines.
std::vector<IniLine> ini_lines(std::string const& text)
{
    std::vector<IniLine> lines;
    std::istringstream in(text);
    std::string raw;
    std::string section;
    while (std::getline(in, raw)) {
        std::string const line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // Both brackets are needed, so the line has at least two characters and the length below
        // cannot go under zero.
        if (line.front() == '[' && line.back() == ']') {
            section = lower(trimmed(line.substr(1, line.size() - 2)));
            continue;
        }
        IniLine entry { section, {}, {}, line };
        // The first equals sign divides the line, so a path with another one in it stays whole.
        if (auto const equals = line.find('='); equals != std::string::npos) {
            entry.key = lower(trimmed(line.substr(0, equals)));
            entry.value = trimmed(line.substr(equals + 1));
        }
        lines.push_back(std::move(entry));
    }
    return lines;
}

// The words of a command line, with double or single quotes around words
// that hold spaces.
std::vector<std::string> command_words(std::string const& line)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from `word` being empty, so that a pair of quotes with nothing between them still
    // counts as a word.
    bool in_word = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word.push_back(c);
        } else if (c == '"' || c == '\'') {
            // A quote may open in the middle of a word: a" b"c is the one word "a bc". The other
            // kind of quote inside is an ordinary character, and a quote left open runs to the end
            // of the line.
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

}

char const* emulator_name(Emulator emulator)
{
    switch (emulator) {
    case Emulator::Libvirt:
        return "libvirt";
    case Emulator::VirtualBox:
        return "VirtualBox";
    case Emulator::Box86:
        return "86Box";
    case Emulator::PCem:
        return "PCem";
    case Emulator::DosBoxX:
        return "DOSBox-X";
    case Emulator::Bochs:
        return "Bochs";
    case Emulator::GnomeBoxes:
        return "GNOME Boxes";
    case Emulator::Folder:
        break;
    }
    return "folder";
}

// Empty and absolute names come back as they are. For "~/" the `home` argument goes before the
// HOME variable; other names are taken from the folder of `file`, not from the current folder.
std::string path_beside(std::string const& file, std::string const& named, std::string const& home)
{
    if (named.empty() || named[0] == '/')
        return named;
    if (named.rfind("~/", 0) == 0) {
        std::string const user_home = !home.empty() ? home : std::getenv("HOME") ? std::getenv("HOME") : "";
        // Dropping only the tilde keeps the slash: "/home/u" and "~/a.img" give "/home/u/a.img".
        if (!user_home.empty())
            return user_home + named.substr(1);
    }
    std::string path = folder_of(file) + "/" + named;
    // A bare file name has the folder ".", so "./a.img" is cut back to "a.img".
    while (path.rfind("./", 0) == 0)
        path = path.substr(2);
    // Two of the three characters go, leaving one slash: "/vm/./a.img" becomes "/vm/a.img". The
    // search starts anew each time, which also clears "/././". Any ".." stays, as this works on
    // the text without looking at the disk.
    for (std::size_t at; (at = path.find("/./")) != std::string::npos;)
        path.erase(at, 2);
    return path;
}

std::vector<DiskRef> libvirt_domain_disks(std::string const& file, std::string const& text)
{
    XmlDocument holder;
    xmlNode* domain = parse_xml(holder, file, text);
    if (!named(domain, "domain"))
        throw ConfigError("not a libvirt domain");
    // The title is free text and optional, so the name and then the file's own name stand in for
    // it.
    std::string machine = text_of(child_named(domain, "title"));
    if (machine.empty())
        machine = text_of(child_named(domain, "name"));
    if (machine.empty())
        machine = without_extension(base_name(file));
    std::vector<DiskRef> disks;
    for (xmlNode* disk : children_named(child_named(domain, "devices"), "disk")) {
        std::string const device = attribute(disk, "device");
        // A disk element without a device attribute is a hard disk in libvirt, so only another
        // stated kind, such as cdrom or floppy, is passed over.
        if (!device.empty() && device != "disk")
            continue;
        xmlNode* source = child_named(disk, "source");
        // An image file is named by "file", a block device by "dev". A source with neither, or no
        // source at all, leaves the path empty and the disk out.
        std::string path = attribute(source, "file");
        if (path.empty())
            path = attribute(source, "dev");
        if (!path.empty())
            disks.push_back({ Emulator::Libvirt, machine, path_beside(file, path) });
    }
    return disks;
}

// Gives the disks of the global registry and adds the settings file of each registered machine to
// `machine_files`, which is not cleared first. Those files are of the kind that
// virtualbox_machine_disks reads. A wrong root element throws before anything is added.
std::vector<DiskRef> virtualbox_registry_disks(
    std::string const& file, std::string const& text, std::vector<std::string>& machine_files)
{
    XmlDocument holder;
    xmlNode* root = parse_xml(holder, file, text);
    if (!named(root, "VirtualBox"))
        throw ConfigError("not a VirtualBox settings file");
    xmlNode* global = child_named(root, "Global");
    for (xmlNode* entry : children_named(child_named(global, "MachineRegistry"), "MachineEntry")) {
        std::string const source = attribute(entry, "src");
        if (!source.empty())
            machine_files.push_back(path_beside(file, source));
    }
    std::vector<DiskRef> disks;
    // No one machine owns the global registry, so the empty name makes each disk go by its file's
    // name.
    virtualbox_media(global, file, {}, disks);
    return disks;
}

std::vector<DiskRef> virtualbox_machine_disks(std::string const& file, std::string const& text)
{
    XmlDocument holder;
    xmlNode* root = parse_xml(holder, file, text);
    // Looked up before the root's name is checked, which does no harm: under another root the test
    // below throws either way.
    xmlNode* machine = child_named(root, "Machine");
    if (!named(root, "VirtualBox") || !machine)
        throw ConfigError("not a VirtualBox machine");
    std::string name = attribute(machine, "name");
    if (name.empty())
        name = without_extension(base_name(file));
    std::vector<DiskRef> disks;
    virtualbox_media(machine, file, name, disks);
    return disks;
}

std::vector<DiskRef> box86_machine_disks(std::string const& file, std::string const& text)
{
    // The machine goes by its folder, not its file: "/vms/Win98/86box.cfg" is "Win98".
    std::string const machine = base_name(folder_of(file));
    std::vector<DiskRef> disks;
    // Nine characters are the length of "hdd_01_fn", the shortest key accepted, and testing that
    // first keeps the substr below in range. Other keys of the same disk lack the "_fn" ending and
    // are skipped.
    for (IniLine const& line : ini_lines(text)) {
        // hdd_01_fn ... hdd_NN_fn
        if (line.section != "hard disks" || line.key.size() < 9 || line.key.rfind("hdd_", 0) != 0
            || line.key.substr(line.key.size() - 3) != "_fn" || line.value.empty())
            continue;
        disks.push_back({ Emulator::Box86, machine, path_beside(file, line.value) });
    }
    return disks;
}

std::vector<DiskRef> pcem_machine_disks(std::string const& file, std::string const& text)
{
    std::string const machine = without_extension(base_name(file));
    std::vector<DiskRef> disks;
    // The section is not looked at; the key alone decides. Its six characters are "hd", a letter
    // from c on and "_fn", so the size test has to come before the letter is read.
    for (IniLine const& line : ini_lines(text)) {
        // hdc_fn (the first hard disk), hdd_fn, ...
        if (line.key.size() == 6 && line.key.rfind("hd", 0) == 0 && line.key[2] >= 'c' && line.key[2] <= 'z'
            && line.key.substr(3) == "_fn" && !line.value.empty())
            disks.push_back({ Emulator::PCem, machine, path_beside(file, line.value) });
    }
    return disks;
}

std::vector<DiskRef> dosbox_x_disks(std::string const& file, std::string const& text)
{
    std::string machine = without_extension(base_name(file));
    std::vector<DiskRef> disks;
    for (IniLine const& line : ini_lines(text)) {
        if (line.section != "autoexec")
            continue;
        // Splits the whole trimmed line instead of the key and value, which would have lost the
        // case of a path with an equals sign in it. IMGMOUNT C "/vm/My Disk.img" -t hdd gives five
        // words, the third being the path.
        auto const words = command_words(line.line);
        // Command, drive and at least one image or folder are needed, and the reads of the first
        // two words below rely on it.
        if (words.size() < 3)
            continue;
        std::string const command = lower(words[0]);
        std::string const drive = lower(words[1]);
        // A hard disk's drive, by letter (c: and on) or by BIOS number (2 and on).
        bool const hard_disk = (drive.size() == 1 && drive[0] >= 'c' && drive[0] <= 'z')
            || (drive.size() == 1 && drive[0] >= '2' && drive[0] <= '9');
        if ((command != "imgmount" && command != "mount") || !hard_disk)
            continue;
        // The image files come before the first option; "-t iso" (or
        // cdrom, floppy) mounts what is no hard disk.
        std::size_t options = 2;
        // With no option on the line this stops at the end, and every word after the drive is a
        // path.
        while (options < words.size() && words[options].rfind('-', 0) != 0)
            ++options;
        bool other_kind = false;
        // The bound leaves room for the word after "-t", so an option at the very end is not read
        // past.
        for (std::size_t i = options; i + 1 < words.size(); ++i) {
            std::string const type = lower(words[i + 1]);
            if (lower(words[i]) == "-t" && (type == "iso" || type == "cdrom" || type == "floppy"))
                other_kind = true;
        }
        if (other_kind)
            continue;
        // Several images on one command give one entry each, under the same machine.
        for (std::size_t i = 2; i < options; ++i)
            disks.push_back({ Emulator::DosBoxX, machine, path_beside(file, words[i]) });
    }
    return disks;
}

// Reads its lines itself because a device is divided from its options by a colon and the options
// by commas, which ini_lines does not know. From "ata0-master: type=disk, path=c.img" in
// "/vms/Win98/bochsrc" comes one disk, "/vms/Win98/c.img", of the machine "Win98".
std::vector<DiskRef> bochs_disks(std::string const& file, std::string const& text)
{
    std::string const machine = base_name(folder_of(file));
    std::vector<DiskRef> disks;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        std::string const line = trimmed(raw);
        // The first colon ends the device name; later ones stay in the options, so a path may hold
        // them.
        auto const colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos)
            continue;
        std::string const device = lower(trimmed(line.substr(0, colon)));
        // Lines that set up a channel, such as "ata0: enabled=1", begin alike but name no drive,
        // hence the second test.
        if (device.rfind("ata", 0) != 0
            || (device.find("-master") == std::string::npos && device.find("-slave") == std::string::npos))
            continue;
        // type=disk, path="c.img", mode=flat, ...
        std::string type;
        std::string path;
        std::string rest = line.substr(colon + 1);
        std::size_t start = 0;
        while (start < rest.size()) {
            // Commas inside quotes belong to the value.
            std::size_t end = start;
            bool quoted = false;
            // In path="a,b.img", mode=flat the first comma lies between quotes, so the first
            // option runs on to the second comma and the value is "a,b.img".
            while (end < rest.size() && (quoted || rest[end] != ',')) {
                if (rest[end] == '"')
                    quoted = !quoted;
                ++end;
            }
            std::string const option = trimmed(rest.substr(start, end - start));
            if (auto const equals = option.find('='); equals != std::string::npos) {
                std::string const key = lower(trimmed(option.substr(0, equals)));
                std::string const value = unquoted(trimmed(option.substr(equals + 1)));
                if (key == "type")
                    type = lower(value);
                else if (key == "path")
                    path = value;
            }
            // Steps over the comma. After the last option this goes past the end of `rest`, which
            // ends the loop.
            start = end + 1;
        }
        // Tested only after all options are read, as type and path may come in either order. A
        // line that gives no type is left out, as is a cdrom.
        if (type == "disk" && !path.empty())
            disks.push_back({ Emulator::Bochs, machine, path_beside(file, path) });
    }
    return disks;
}

}
