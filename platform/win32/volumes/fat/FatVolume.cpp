// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a FAT disk image as a volume, through GNU mtools.
#include "platform/win32/volumes/fat/FatVolume.h"

#include "platform/win32/rules/CodePage.h"
#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/rules/TemporaryNames.h"
#include "platform/win32/rules/Utf8.h"
#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/DriveNotice.h"
#include "platform/win32/volumes/blocks/ImageLock.h"
#include "platform/win32/volumes/fat/MtoolsListing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace win32 {

namespace {

// A path as the programs take an existing entry: they match it as a
// pattern, in which '[' opens a set of characters, so a '[' of a name is
// given as the set of it alone. ('*' and '?' cannot be in a Windows name.)
std::string drive_path(std::string const& path)
{
    std::string argument = mtools_drive;
    for (char c : path)
        argument += c == '[' ? std::string("[[]") : std::string(1, c);
    return argument;
}

// A path as the programs take a name to make: the folders on the way are
// matched, the last name is taken as it is.
std::string new_drive_path(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    return drive_path(path.substr(0, slash + 1)) + path.substr(slash + 1);
}

std::string last_name_of(std::string const& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string first_line(std::string const& text)
{
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A file in memory for a file's bytes on their way in or out of the image.
int memory_file()
{
    return sys_calls().memfd_create("quorvane-image-file", MFD_CLOEXEC);
}

// Gives `error_number` as a volume's calls do, and leaves it in errno for
// a caller that looks there.
int fail_with(int error_number)
{
    errno = error_number;
    return error_number;
}

using Listed = MtoolsEntry;

// Whether the programs can be asked for `name` alone: the characters they
// match as the layer does (ASCII, without regard to case), and none that a
// pattern would take for something else.
bool can_ask_for(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '[' || c == ']' || c == '*' || c == '?' || c == '\\')
            return false;
    }
    return true;
}

// A name as a pattern that matches it alone: its last character as a set,
// so that a folder's name lists the folder itself rather than what it holds.
std::string pattern_for(std::string_view name)
{
    return std::string(name.substr(0, name.size() - 1)) + "[" + name.back() + "]";
}

// A Windows pattern the programs match as the layer does ('*' and '?'), or
// nothing when it has characters they would take otherwise.
std::optional<std::string> asked_pattern(std::string_view pattern)
{
    for (char c : pattern) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '[' || c == ']' || c == '\\')
            return std::nullopt;
    }
    // "*.*" and "x.*" match names without a dot on Windows; the programs
    // would not list those.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return std::nullopt;
    return std::string(pattern);
}

VolumeEntry entry_of(Listed const& listed, DWORD flags, struct stat const& image)
{
    VolumeEntry entry;
    entry.name = listed.name;
    entry.attributes = flags | (listed.folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    // A file with no attribute at all is a normal file.
    if (entry.attributes == 0)
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
    mode_t const permissions = (flags & FILE_ATTRIBUTE_READONLY) != 0 ? 0555 : 0755;
    entry.info.st_mode = (listed.folder ? S_IFDIR : S_IFREG) | (listed.folder ? permissions : permissions & 0666);
    entry.info.st_size = static_cast<off_t>(listed.size);
    entry.info.st_nlink = 1;
    entry.info.st_dev = image.st_dev;
    entry.info.st_mtim = image.st_mtim;
    return entry;
}

std::optional<std::uint64_t> number_after(std::string const& text, std::string const& label)
{
    std::size_t const at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoull(text.c_str() + at + label.size(), nullptr, 10);
}

// The name of the user who owns a file, or its number when it has none.
std::string owner_of(struct stat const& info)
{
    if (passwd const* user = getpwuid(info.st_uid); user != nullptr && user->pw_name != nullptr)
        return user->pw_name;
    return "user " + std::to_string(info.st_uid);
}

// Replacing a file keeps its name and attributes (below).
//
// The case a short name is stored in, as FAT keeps it: for the base and for
// the extension, lower case only where that part has a lower-case letter
// and no upper-case one, else upper case. mren gives the new name the case
// the old one was stored in, so a rename is the replaced file's own case
// only when the two agree.
std::pair<bool, bool> stored_in_lower_case(std::string const& name)
{
    auto const lower = [](std::string_view part) {
        bool has_lower = false;
        bool has_upper = false;
        for (char const c : part) {
            has_lower = has_lower || (c >= 'a' && c <= 'z');
            has_upper = has_upper || (c >= 'A' && c <= 'Z');
        }
        return has_lower && !has_upper;
    };
    std::size_t const dot = name.rfind('.');
    std::string_view const whole(name);
    return { lower(whole.substr(0, dot)), dot == std::string::npos ? false : lower(whole.substr(dot + 1)) };
}

// The mattrib arguments that give a file standing in for `replaced` the
// hidden and system attributes it had (Windows 98 leaves its boot files
// so) and the read-only one when asked: none when there are none to give.
std::vector<std::string> kept_attributes(DWORD replaced, bool read_only)
{
    std::vector<std::string> arguments;
    if (read_only)
        arguments.push_back("+r");
    if ((replaced & FILE_ATTRIBUTE_HIDDEN) != 0)
        arguments.push_back("+h");
    if ((replaced & FILE_ATTRIBUTE_SYSTEM) != 0)
        arguments.push_back("+s");
    return arguments;
}

bool same_look(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}

FatVolume::FatVolume(
    std::string image_path, int fd, struct stat const& seen, FatLayout layout, std::shared_ptr<ImageView> view)
    : m_path(std::move(image_path))
    , m_fd(fd)
    , m_seen(seen)
    , m_layout(std::move(layout))
    , m_view(std::move(view))
{
    if (m_layout.usable() && m_layout.offset == 0)
        check_length_holds_the_file_system();
}

std::shared_ptr<Volume> take_fat_image(
    std::string const& path, FileDescriptor& image, struct stat const& info, ImageRefusal& refusal)
{
    FatLayout layout = probe_fat_image(image.get(), static_cast<std::uint64_t>(info.st_size));
    if (!layout.usable()) {
        refusal = layout.refusal;
        return nullptr;
    }
    auto volume = std::make_shared<FatVolume>(path, image.release(), info, std::move(layout));
    // A volume that could not finish looking for a reason of the moment
    // (mtools could not be started) is kept, and looks again when used.
    if (!volume->layout().usable() && !volume->looks_again()) {
        refusal = volume->layout().refusal;
        return nullptr;
    }
    return volume;
}

FatVolume::~FatVolume()
{
    for (auto const& [fd, file] : m_open)
        sys_calls().close(fd);
    if (m_fd >= 0)
        sys_calls().close(m_fd);
}

std::string FatVolume::name_for_messages() const
{
    return "The disk image " + m_path;
}

int FatVolume::look(struct stat& now) const
{
    if (m_view)
        return m_view->look(now);
    return sys_calls().stat(m_path.c_str(), &now) == 0 ? 0 : errno;
}

bool FatVolume::look_at_image()
{
    struct stat now {};
    if (look(now) != 0 || !S_ISREG(now.st_mode)) {
        m_layout = {};
        m_layout.refusal.reason = ImageRefusal::Reason::Unreadable;
        forget_everything();
        // A look that failed says nothing of the image: the next one
        // recognises it afresh.
        m_look_again = true;
        return false;
    }
    bool const same_file = m_fd >= 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino;
    if (same_file && same_look(now, m_seen) && !m_look_again)
        return m_layout.usable();
    forget_everything();
    bool const recognise = !same_file || now.st_size != m_seen.st_size || m_look_again;
    m_look_again = false;
    if (!same_file) {
        if (m_fd >= 0)
            sys_calls().close(m_fd);
        m_fd = sys_calls().open(m_path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    }
    m_seen = now;
    if (m_fd < 0) {
        m_layout = {};
        m_layout.refusal.reason = ImageRefusal::Reason::Unreadable;
        return false;
    }
    if (recognise) {
        m_layout = probe_fat_image(image().fd, static_cast<std::uint64_t>(now.st_size));
        if (m_layout.usable() && m_layout.offset == 0)
            check_length_holds_the_file_system();
    }
    // An image not recognised, perhaps for a read that failed once, is
    // looked at again the next time.
    if (!m_layout.usable())
        m_seen = {};
    return m_layout.usable();
}

// A raw image cut short has no partition table to tell; the file system's
// own size, as mtools reads it, does. (A partition's length is checked
// against its table when the image is recognised.)
void FatVolume::check_length_holds_the_file_system()
{
    MtoolsRun const info = run_mtools(image(), { "minfo", mtools_drive });
    // A program that could not be started, or whose answer cannot be read,
    // says nothing of the image: it is asked again at the next look.
    if (info.status < 0)
        m_look_again = true;
    if (!info.ok()) {
        m_layout.refusal = { ImageRefusal::Reason::FatUnreadable, first_line(info.errors) };
        return;
    }
    auto const sector_size = number_after(info.output, "sector size: ");
    auto sectors = number_after(info.output, "small size: ");
    if (!sectors || *sectors == 0)
        sectors = number_after(info.output, "big size: ");
    if (sector_size && sectors && *sector_size * *sectors > m_layout.length) {
        m_layout.refusal.reason = ImageRefusal::Reason::CutShortByFileSystem;
        m_layout.refusal.needed = *sector_size * *sectors;
        m_layout.refusal.held = m_layout.length;
    }
}

int FatVolume::root_info(struct stat& info)
{
    if (!look_at_image())
        return fail_with(ENOMEDIUM);
    info = {};
    info.st_mode = S_IFDIR | 0755;
    info.st_nlink = 1;
    info.st_dev = m_seen.st_dev;
    info.st_ino = m_seen.st_ino;
    info.st_mtim = m_seen.st_mtim;
    return 0;
}

std::string FatVolume::join(std::string const& folder, std::string const& name) const
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string FatVolume::parent_of(std::string const& path) const
{
    std::size_t const slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

FatVolume::Listing& FatVolume::known_of(std::string const& folder)
{
    return m_listings[folder];
}

void FatVolume::take_listed(Listing& listing, std::string const& output, std::string const& attribute_output)
{
    std::unordered_map<std::string, DWORD> flags;
    for (auto& [name, value] : parse_attribute_listing(attribute_output))
        flags[name_key(name)] = value;
    for (Listed const& listed : parse_directory_listing(output)) {
        auto const found = flags.find(name_key(listed.name));
        put_entry(listing, entry_of(listed, found == flags.end() ? FILE_ATTRIBUTE_ARCHIVE : found->second, m_seen),
            listed.short_case);
    }
}

int FatVolume::ask(Listing& listing, std::string const& folder, std::string const& pattern)
{
    // The names, sizes and kinds, and the attributes: two programs, run
    // side by side. A pattern that matches nothing is no failure.
    std::string const where = pattern.empty() ? (folder == "/" ? drive_path(folder) : drive_path(folder) + "/")
                                              : drive_path(folder == "/" ? folder : folder + "/") + pattern;
    std::vector<MtoolsRun> const runs = run_mtools_together(
        image(), { { "mdir", "-a", "-f", where }, { "mattrib", pattern.empty() ? drive_path(join(folder, "*")) : where } });
    MtoolsRun const& directory = runs[0];
    MtoolsRun const& attributes = runs[1];
    if (!directory.ok()) {
        int const error_number = errno_of_mtools_failure(directory);
        return pattern.empty() || error_number != ENOENT ? error_number : 0;
    }
    // An empty folder has nothing to match "*", which mattrib reports.
    if (!attributes.ok() && errno_of_mtools_failure(attributes) != ENOENT)
        return errno_of_mtools_failure(attributes);
    take_listed(listing, directory.output, attributes.ok() ? attributes.output : std::string());
    return 0;
}

FatVolume::Listing const* FatVolume::listing(std::string const& folder)
{
    if (!look_at_image()) {
        errno = ENOMEDIUM;
        return nullptr;
    }
    Listing& known = known_of(folder);
    if (known.complete)
        return &known;
    Listing fresh;
    if (int const error_number = ask(fresh, folder, {})) {
        errno = error_number;
        return nullptr;
    }
    // Files this program has open and not yet put in the image show too.
    for (auto const& [fd, file] : m_open) {
        if (file.pending && parent_of(file.path) == folder) {
            auto const at = known.by_key.find(name_key(last_name_of(file.path)));
            if (at != known.by_key.end())
                put_entry(fresh, known.entries[at->second], known.cases[at->second]);
        }
    }
    fresh.complete = true;
    known = std::move(fresh);
    return &known;
}

void FatVolume::put_entry(Listing& listing, VolumeEntry entry, std::optional<ShortNameCase> short_case)
{
    std::string const key = name_key(entry.name);
    listing.absent.erase(key);
    if (auto const same = listing.by_key.find(key); same != listing.by_key.end()) {
        listing.entries[same->second] = std::move(entry);
        listing.cases[same->second] = short_case;
        return;
    }
    listing.by_key.emplace(key, listing.entries.size());
    listing.entries.push_back(std::move(entry));
    listing.cases.push_back(short_case);
}

void FatVolume::remove_entry(std::string const& path)
{
    auto const found = m_listings.find(parent_of(path));
    if (found == m_listings.end())
        return;
    Listing& listing = found->second;
    std::string const key = name_key(last_name_of(path));
    if (!listing.complete)
        listing.absent.insert(key);
    auto const at = listing.by_key.find(key);
    if (at == listing.by_key.end())
        return;
    std::size_t const index = at->second;
    listing.by_key.erase(at);
    std::size_t const last = listing.entries.size() - 1;
    if (index != last) {
        listing.entries[index] = std::move(listing.entries[last]);
        listing.cases[index] = listing.cases[last];
        listing.by_key[name_key(listing.entries[index].name)] = index;
    }
    listing.entries.pop_back();
    listing.cases.pop_back();
}

bool FatVolume::knows(Listing const& listing, std::string const& name) const
{
    if (listing.complete)
        return true;
    std::string const key = name_key(name);
    if (listing.by_key.contains(key) || listing.absent.contains(key))
        return true;
    return std::any_of(listing.patterns.begin(), listing.patterns.end(),
        [&](std::string const& pattern) { return name_matches(pattern, name); });
}

VolumeEntry FatVolume::find(std::string const& folder, std::string const& name)
{
    VolumeEntry entry;
    if (!look_at_image()) {
        entry.error_number = ENOMEDIUM;
        return entry;
    }
    Listing* entries = &known_of(folder);
    if (!knows(*entries, name)) {
        // A name the programs can be asked for alone is looked up alone, so
        // that a folder of many files is not read whole for one of them.
        // The root is read whole: FAT12 and FAT16 give it room for 512
        // entries, and one listing of it answers every name after.
        if (can_ask_for(name) && folder != root()) {
            if (int const error_number = ask(*entries, folder, pattern_for(name))) {
                entry.error_number = error_number;
                return entry;
            }
            if (!entries->by_key.contains(name_key(name)))
                entries->absent.insert(name_key(name));
        } else if (listing(folder) == nullptr) {
            entry.error_number = errno;
            return entry;
        }
        entries = &known_of(folder);
    }
    auto const found = entries->by_key.find(name_key(name));
    if (found == entries->by_key.end()) {
        entry.error_number = ENOENT;
        return entry;
    }
    return entries->entries[found->second];
}

int FatVolume::list(std::string const& folder, std::vector<VolumeEntry>& entries)
{
    Listing const* found = listing(folder);
    if (found == nullptr)
        return errno;
    entries.insert(entries.end(), found->entries.begin(), found->entries.end());
    return 0;
}

int FatVolume::list_matching(std::string const& folder, std::string const& pattern,
    std::function<bool(std::string_view)> const& wanted, bool folders_only, std::vector<VolumeEntry>& entries)
{
    if (!look_at_image())
        return fail_with(ENOMEDIUM);
    Listing& known = known_of(folder);
    bool const answered = known.complete
        || std::find(known.patterns.begin(), known.patterns.end(), pattern) != known.patterns.end();
    auto const asked = asked_pattern(pattern);
    if (!answered && (!asked || folder == root()))
        return Volume::list(folder, wanted, folders_only, entries);
    if (!answered) {
        // Only the names that match are asked for, so that a search for a
        // few names does not read a folder of many whole.
        if (int const error_number = ask(known, folder, *asked))
            return fail_with(error_number);
        known.patterns.push_back(pattern);
    }
    for (VolumeEntry const& entry : known_of(folder).entries) {
        if (wanted(entry.name))
            entries.push_back(entry);
    }
    return 0;
}

int FatVolume::writable()
{
    if (!look_at_image()) {
        note_drive_notice(problem());
        return fail_with(ENOMEDIUM);
    }
    if (sys_calls().access(m_path.c_str(), W_OK) != 0) {
        note_drive_notice(name_for_messages() + " may not be written by you, so nothing was changed on it.");
        return fail_with(EROFS);
    }
    std::optional<ImageUser> user;
    if (m_view) {
        std::string notice;
        if (int const error_number = m_view->begin_write(user, notice); error_number != 0 && !user) {
            note_drive_notice(notice);
            return fail_with(error_number);
        }
    } else {
        user = image_user(m_fd);
    }
    if (user && user->cannot_tell) {
        note_drive_notice(name_for_messages() + " may be in use, and Quorvane cannot tell: it belongs to "
            + owner_of(m_seen)
            + ", and the programs of other users that may have it open are hidden from you. Writing under a running virtual machine would damage the drive, so nothing was written. Run Quorvane as the image's owner, who can tell, or shut the virtual machine down and try again as its owner.");
        return fail_with(ETXTBSY);
    } else if (user) {
        std::string who = "another program";
        if (user->pid != 0)
            who += " (" + user->program + ", process " + std::to_string(user->pid) + ")";
        note_drive_notice(name_for_messages() + " is in use: " + who + " " + user->how
            + ". A virtual machine may be running on it, and writing under it would damage the drive, so nothing was written. Shut the virtual machine down first, then try again.");
        return fail_with(ETXTBSY);
    }
    return 0;
}

int FatVolume::change(std::vector<std::string> const& arguments, std::vector<std::string> const& touched, int input_fd)
{
    MtoolsRun const run = run_mtools(image(), arguments, input_fd);
    changed(touched);
    if (run.ok())
        return 0;
    int const error_number = errno_of_mtools_failure(run);
    if (error_number == ENOSPC)
        note_drive_notice(name_for_messages()
            + " is full: there is no room in it for what was written, so that was not written. Delete files on the drive to make room, then try again.");
    else if (error_number == EIO)
        note_drive_notice(name_for_messages() + " could not be changed: " + first_line(run.errors));
    return fail_with(error_number);
}

void FatVolume::forget_everything()
{
    m_listings.clear();
    m_contents.clear();
    m_contents_size = 0;
}

void FatVolume::changed(std::vector<std::string> const& touched)
{
    auto const under = [&](std::string const& path) {
        return std::any_of(touched.begin(), touched.end(), [&](std::string const& folder) {
            return path == folder
                || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                    && (folder == "/" || path[folder.size()] == '/'));
        });
    };
    for (auto listing = m_listings.begin(); listing != m_listings.end();)
        listing = under(listing->first) ? m_listings.erase(listing) : std::next(listing);
    for (auto kept = m_contents.begin(); kept != m_contents.end();) {
        if (!under(parent_of(kept->first))) {
            ++kept;
            continue;
        }
        m_contents_size -= kept->second.size();
        kept = m_contents.erase(kept);
    }
    if (m_fd < 0)
        return;
    m_unflushed = true;
    struct stat now {};
    if (look(now) == 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino
        && now.st_size == m_seen.st_size)
        m_seen = now;
}

std::string FatVolume::temporary_name(std::string const& folder, std::string const& like)
{
    for (;;) {
        std::string name = win32::temporary_name(like);
        if (find(folder, name).error_number != 0)
            return name;
    }
}

int FatVolume::flushed(int result)
{
    if (!m_unflushed || m_fd < 0)
        return result;
    m_unflushed = false;
    int error_number = 0;
    if (m_view) {
        // Through a view, QEMU writes out what it keeps of the image, which
        // changes the image file again: this change still, not another
        // program's.
        error_number = m_view->end_write();
        struct stat now {};
        if (look(now) == 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino
            && now.st_size == m_seen.st_size)
            m_seen = now;
    } else if (sys_calls().fsync(m_fd) != 0) {
        error_number = errno != 0 ? errno : EIO;
    }
    if (error_number == 0)
        return result;
    // What the programs wrote may not be on the disk: the call that wrote
    // it fails.
    if (result != 0)
        return result;
    note_drive_notice(name_for_messages() + " could not be written through to its disk (" + std::strerror(error_number)
        + "), so what was just written to it may be lost.");
    return fail_with(error_number);
}

int FatVolume::put_file(std::string const& path, std::string const& source, int content_fd, std::uint64_t size,
    bool read_only, std::string const* bytes, bool in_place)
{
    if (int const error_number = writable())
        return error_number;
    std::string const folder = parent_of(path);
    std::string const from = source.empty() ? std::string(mtools_input) : drive_path(source);
    DWORD replaced_attributes = 0;
    if (!in_place) {
        VolumeEntry const existing = find(folder, last_name_of(path));
        if (existing.error_number != 0 && existing.error_number != ENOENT)
            return fail_with(existing.error_number);
        in_place = existing.error_number == ENOENT;
        replaced_attributes = existing.attributes;
    }
    if (in_place) {
        // A new file has no old one to keep whole: it is written in place.
        int error_number = change({ "mcopy", from, new_drive_path(path) }, {}, content_fd);
        if (error_number == 0 && read_only)
            error_number = change({ "mattrib", "+r", drive_path(path) }, {});
        if (error_number != 0) {
            change({ "mdel", drive_path(path) }, { folder });
            return fail_with(error_number);
        }
        note_file(path, size, read_only, bytes, short_name_case(last_name_of(path)));
        return 0;
    }
    std::string const temporary = join(folder, temporary_name(folder, last_name_of(path)));
    // The temporary name never shows in a listing kept; the folder's is told
    // of the file once it is in place.
    if (int const error_number = change({ "mcopy", from, new_drive_path(temporary) }, {}, content_fd)) {
        changed({ folder });
        return error_number;
    }
    int result = 0;
    // The file that replaces the old one keeps its hidden and system
    // attributes; its name on disk is the old one's, in that case.
    if (std::vector<std::string> attributes = kept_attributes(replaced_attributes, read_only); !attributes.empty()) {
        attributes.insert(attributes.begin(), "mattrib");
        attributes.push_back(drive_path(temporary));
        result = change(attributes, {});
    }
    if (result == 0)
        result = change({ "mren", "-D", "o", drive_path(temporary), new_drive_path(path) }, {});
    if (result != 0) {
        change({ "mdel", drive_path(temporary) }, { folder });
        return fail_with(result);
    }
    note_file(path, size, read_only, bytes, short_name_case(last_name_of(path)));
    return 0;
}

void FatVolume::note_file(std::string const& path, std::uint64_t size, bool read_only, std::string const* bytes,
    std::optional<ShortNameCase> short_case)
{
    if (bytes != nullptr)
        keep_contents(path, *bytes);
    else
        forget_contents(path);
    auto const found = m_listings.find(parent_of(path));
    if (found == m_listings.end())
        return;
    Listing& listing = found->second;
    Listed listed;
    listed.name = last_name_of(path);
    listed.size = size;
    DWORD const flags = FILE_ATTRIBUTE_ARCHIVE | (read_only ? FILE_ATTRIBUTE_READONLY : 0);
    VolumeEntry entry = entry_of(listed, flags, m_seen);
    if (auto const same = listing.by_key.find(name_key(listed.name)); same != listing.by_key.end()) {
        // A file replaced keeps the name it had, and its hidden and system
        // attributes.
        VolumeEntry const& old = listing.entries[same->second];
        entry.name = old.name;
        entry.attributes |= old.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        short_case = listing.cases[same->second];
    }
    put_entry(listing, std::move(entry), short_case);
}

int FatVolume::copy_within(std::string const& source, mode_t source_mode, std::string const& target)
{
    return flushed(copy_unflushed(source, source_mode, target));
}

int FatVolume::copy_scratch_within(std::string const& source, mode_t source_mode, std::string const& target)
{
    // Scratch data is not waited for on the disk; the next change that is
    // waited for takes it along.
    return copy_unflushed(source, source_mode, target);
}

int FatVolume::copy_unflushed(std::string const& source, mode_t source_mode, std::string const& target)
{
    VolumeEntry const found = find(parent_of(source), last_name_of(source));
    if (found.error_number != 0)
        return fail_with(found.error_number);
    auto const kept = m_contents.find(source);
    std::string const* bytes = kept == m_contents.end() ? nullptr : &kept->second;
    // A copy of the kept bytes, which keeping them for the target may move.
    std::optional<std::string> const copy = bytes == nullptr ? std::nullopt : std::optional<std::string>(*bytes);
    return put_file(target, source, -1, static_cast<std::uint64_t>(found.info.st_size), (source_mode & 0222) == 0,
        copy ? &*copy : nullptr);
}

int FatVolume::open(std::string const& path, int flags, mode_t mode, int& opened)
{
    VolumeEntry const existing = find(parent_of(path), last_name_of(path));
    bool const exists = existing.error_number == 0;
    if (!exists && existing.error_number != ENOENT)
        return fail_with(existing.error_number);
    if (exists && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0)
        return fail_with(EEXIST);
    if (!exists && (flags & O_CREAT) == 0)
        return fail_with(ENOENT);
    if (exists && S_ISDIR(existing.info.st_mode))
        return fail_with(EISDIR);
    bool const writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0 || !exists;
    if (int const error_number = writes ? writable() : 0)
        return error_number;

    FileDescriptor file(memory_file());
    if (!file.valid())
        return errno;
    int const fd = file.get();
    std::string const on_disk = join(parent_of(path), exists ? existing.name : last_name_of(path));
    bool const read_only = (mode & 0222) == 0;
    if (exists && (flags & O_TRUNC) == 0) {
        std::string bytes;
        if (int const error_number = read_file(on_disk, bytes))
            return error_number;
        int error_number = write_all(fd, bytes);
        if (error_number == 0 && sys_calls().lseek(fd, 0, SEEK_SET) != 0)
            error_number = errno;
        if (error_number != 0)
            return fail_with(error_number);
    }
    OpenImageFile open_file { on_disk, exists && (flags & O_TRUNC) != 0, read_only, false };
    if (!exists) {
        // A new file claims its name at once: the folder lists it, empty,
        // and an exclusive create of the name fails, while the handle is
        // open. It goes into the image, in place, when the handle is
        // flushed or closed, so that a file written whole takes one program.
        open_file.dirty = true;
        open_file.pending = true;
        Listed listed;
        listed.name = last_name_of(on_disk);
        put_entry(known_of(parent_of(on_disk)),
            entry_of(listed, FILE_ATTRIBUTE_ARCHIVE | (read_only ? FILE_ATTRIBUTE_READONLY : 0), m_seen),
            short_name_case(listed.name));
        keep_contents(on_disk, {});
    }
    m_open[fd] = open_file;
    opened = file.release();
    return 0;
}

int FatVolume::flush(int fd, bool written)
{
    auto const found = m_open.find(fd);
    if (found == m_open.end())
        return fail_with(EBADF);
    if (!written && !found->second.dirty)
        return 0;
    struct stat content {};
    if (sys_calls().fstat(fd, &content) != 0)
        return errno;
    // What was written is read back from the descriptor, to be kept.
    std::string written_bytes(static_cast<std::size_t>(content.st_size), '\0');
    bool const read_back = sys_calls().pread(fd, written_bytes.data(), written_bytes.size(), 0) == content.st_size;
    OpenImageFile& file = found->second;
    if (int const error_number = flushed(put_file(file.path, {}, fd, static_cast<std::uint64_t>(content.st_size),
            file.read_only, read_back ? &written_bytes : nullptr, file.pending)))
        return error_number;
    file.dirty = false;
    file.pending = false;
    return 0;
}

int FatVolume::close(int fd, bool written)
{
    int const result = flush(fd, written);
    if (auto const found = m_open.find(fd); found != m_open.end() && found->second.pending) {
        // Never put in the image: its name is free again.
        remove_entry(found->second.path);
        forget_contents(found->second.path);
    }
    m_open.erase(fd);
    sys_calls().close(fd);
    return result;
}

void FatVolume::renamed_within(std::string const& from, std::string const& to)
{
    std::string const folder = parent_of(from);
    auto const found = m_listings.find(folder);
    if (found == m_listings.end())
        return;
    Listing& listing = found->second;
    auto const at = listing.by_key.find(name_key(last_name_of(from)));
    if (at == listing.by_key.end() || !listing.cases[at->second]) {
        // What the entry is called now cannot be told: the folder is asked
        // again when it is needed.
        changed({ folder });
        return;
    }
    VolumeEntry entry = listing.entries[at->second];
    ShortNameCase const short_case = *listing.cases[at->second];
    remove_entry(from);
    remove_entry(to);
    entry.name = name_after_rename(last_name_of(to), short_case);
    std::optional<ShortNameCase> const new_case
        = short_name_case(entry.name) ? std::optional<ShortNameCase>(short_case) : std::nullopt;
    put_entry(listing, std::move(entry), new_case);
    if (auto kept = m_contents.extract(from))
        m_contents[to] = std::move(kept.mapped());
}

int FatVolume::rename(std::string const& from, std::string const& to)
{
    if (int const error_number = writable())
        return error_number;
    if (parent_of(from) != parent_of(to)) {
        int const result
            = change({ "mmove", "-D", "o", drive_path(from), new_drive_path(to) }, { parent_of(from), parent_of(to), from });
        return result != 0 ? flushed(result) : 0;
    }
    VolumeEntry const source = find(parent_of(from), last_name_of(from));
    if (source.error_number != 0)
        return fail_with(source.error_number);
    bool const folder = S_ISDIR(source.info.st_mode);
    if (same_name(last_name_of(from), last_name_of(to))) {
        // A new spelling of the same name: mren takes it for the name
        // itself, and a rename keeps the case a short name was made with,
        // so a file is written afresh under a temporary name in the new
        // spelling's case and renamed over the old one in one program: the
        // old name stays until the new one is there. A folder cannot be
        // written afresh and keeps its spelling.
        if (folder)
            return fail_with(EACCES);
        std::string bytes;
        if (int const error_number = read_all(from, bytes))
            return error_number;
        bool const read_only = (source.attributes & FILE_ATTRIBUTE_READONLY) != 0;
        std::string const folder_path = parent_of(from);
        std::string const staged = join(folder_path, temporary_name(folder_path, last_name_of(to)));
        FileDescriptor const content(memory_file());
        if (!content.valid())
            return errno;
        if (int const error_number = write_all(content.get(), bytes))
            return fail_with(error_number);
        if (int const error_number = change({ "mcopy", mtools_input, new_drive_path(staged) }, {}, content.get())) {
            change({ "mdel", drive_path(staged) }, { folder_path });
            return flushed(error_number);
        }
        int result = read_only ? change({ "mattrib", "+r", drive_path(staged) }, {}) : 0;
        // On the disk before it takes the name, so that a crash leaves the
        // old file or the new one.
        result = flushed(result);
        if (result == 0)
            result = change({ "mren", "-D", "o", drive_path(staged), new_drive_path(to) }, {});
        if (result != 0) {
            change({ "mdel", drive_path(staged) }, { folder_path });
            return flushed(result);
        }
        remove_entry(from);
        Listed listed;
        listed.name = last_name_of(to);
        listed.size = bytes.size();
        put_entry(known_of(folder_path),
            entry_of(listed, source.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL), m_seen),
            short_name_case(listed.name));
        keep_contents(to, bytes);
        return flushed(0);
    }
    // A file put over another file in its folder keeps that one's name as
    // it is on disk and its hidden and system attributes.
    if (!folder) {
        if (VolumeEntry const replaced = find(parent_of(to), last_name_of(to));
            replaced.error_number == 0 && !S_ISDIR(replaced.info.st_mode))
            return rename_over(from, join(parent_of(to), replaced.name), replaced.attributes);
    }
    int const result = change({ "mren", "-D", "o", drive_path(from), new_drive_path(to) }, folder ? std::vector<std::string> { from } : std::vector<std::string> {});
    if (result != 0) {
        changed({ parent_of(from) });
        return flushed(result);
    }
    renamed_within(from, to);
    // A rename reaches the disk with the next change that is waited for,
    // or at once when asked (flush_folder), as on a host folder: the file
    // renamed was on the disk before it took the name.
    return 0;
}

int FatVolume::flush_folder(std::string const& /*path*/)
{
    return flushed(0);
}

// A file renamed over another in its folder, as a program writes a file
// anew: the file keeps the replaced one's name as it is on disk, its case
// and its hidden and system attributes. Where mren would give the name
// another case, the file is copied under the replaced one's name (through
// a temporary name, so that the old file stays whole until then) and the
// source removed.
int FatVolume::rename_over(std::string const& from, std::string const& to, DWORD replaced_attributes)
{
    VolumeEntry const source = find(parent_of(from), last_name_of(from));
    if (source.error_number != 0)
        return fail_with(source.error_number);
    if (stored_in_lower_case(source.name) != stored_in_lower_case(last_name_of(to))) {
        auto const kept = m_contents.find(from);
        std::optional<std::string> const bytes
            = kept == m_contents.end() ? std::nullopt : std::optional<std::string>(kept->second);
        bool const read_only = (source.attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (int const error_number = put_file(to, from, -1, static_cast<std::uint64_t>(source.info.st_size), read_only,
                bytes ? &*bytes : nullptr))
            return flushed(error_number);
        int const removed = change({ "mdel", drive_path(from) }, {});
        if (removed != 0)
            changed({ parent_of(from) });
        else
            remove_entry(from);
        return flushed(removed);
    }
    if (std::vector<std::string> attributes = kept_attributes(replaced_attributes, false); !attributes.empty()) {
        attributes.insert(attributes.begin(), "mattrib");
        attributes.push_back(drive_path(from));
        if (int const error_number = change(attributes, { parent_of(from) }))
            return flushed(error_number);
    }
    int const result = change({ "mren", "-D", "o", drive_path(from), new_drive_path(to) }, {});
    if (result != 0) {
        changed({ parent_of(from) });
        return flushed(result);
    }
    renamed_within(from, to);
    return 0;
}

int FatVolume::unlink(std::string const& path)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change({ "mdel", drive_path(path) }, {});
    if (result != 0)
        changed({ parent_of(path) });
    else
        remove_entry(path);
    forget_contents(path);
    return flushed(result);
}

int FatVolume::mkdir(std::string const& path)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change({ "mmd", new_drive_path(path) }, {});
    if (result != 0) {
        changed({ parent_of(path) });
        return flushed(result);
    }
    if (auto const found = m_listings.find(parent_of(path)); found != m_listings.end()) {
        Listed listed;
        listed.name = last_name_of(path);
        listed.folder = true;
        put_entry(found->second, entry_of(listed, 0, m_seen), short_name_case(listed.name));
    }
    // A new folder holds nothing.
    Listing& inside = known_of(path);
    inside = {};
    inside.complete = true;
    return flushed(0);
}

int FatVolume::rmdir(std::string const& path)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change({ "mrd", drive_path(path) }, { path });
    if (result != 0)
        changed({ parent_of(path) });
    else
        remove_entry(path);
    return flushed(result);
}

int FatVolume::set_read_only(std::string const& path, struct stat const& /*info*/, bool read_only)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change({ "mattrib", read_only ? "+r" : "-r", drive_path(path) }, {});
    auto const found = m_listings.find(parent_of(path));
    if (result != 0 || found == m_listings.end()) {
        changed({ parent_of(path) });
        return flushed(result);
    }
    Listing& listing = found->second;
    if (auto const at = listing.by_key.find(name_key(last_name_of(path))); at != listing.by_key.end()) {
        VolumeEntry& entry = listing.entries[at->second];
        DWORD attributes = entry.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
        if (read_only)
            attributes |= FILE_ATTRIBUTE_READONLY;
        if (attributes == 0)
            attributes = FILE_ATTRIBUTE_NORMAL;
        entry.attributes = attributes;
        mode_t const permissions = read_only ? 0555 : 0755;
        bool const is_folder = S_ISDIR(entry.info.st_mode);
        entry.info.st_mode = (is_folder ? S_IFDIR : S_IFREG) | (is_folder ? permissions : permissions & 0666);
    }
    return flushed(0);
}

int FatVolume::read_all(std::string const& path, std::string& bytes)
{
    if (!look_at_image())
        return fail_with(ENOMEDIUM);
    return read_file(path, bytes);
}

void FatVolume::forget_contents(std::string const& path)
{
    if (auto const old = m_contents.find(path); old != m_contents.end()) {
        m_contents_size -= old->second.size();
        m_contents.erase(old);
    }
}

void FatVolume::keep_contents(std::string const& path, std::string const& bytes)
{
    constexpr std::size_t largest_kept = 2 << 20;
    constexpr std::size_t most_kept = 16 << 20;
    forget_contents(path);
    if (bytes.size() > largest_kept)
        return;
    if (m_contents_size + bytes.size() > most_kept) {
        m_contents.clear();
        m_contents_size = 0;
    }
    m_contents.emplace(path, bytes);
    m_contents_size += bytes.size();
}

int FatVolume::read_file(std::string const& path, std::string& bytes)
{
    if (auto const kept = m_contents.find(path); kept != m_contents.end()) {
        bytes = kept->second;
        return 0;
    }
    FileDescriptor const copied(memory_file());
    if (!copied.valid())
        return errno;
    MtoolsRun const run = run_mtools(image(), { "mcopy", drive_path(path), "-" }, -1, copied.get());
    if (!run.ok())
        return fail_with(errno_of_mtools_failure(run));
    // A read that fails is no end of the file: nothing is kept or given.
    std::string read;
    if (int const error_number = read_from_start(copied.get(), read))
        return fail_with(error_number);
    bytes = std::move(read);
    keep_contents(path, bytes);
    return 0;
}

int FatVolume::write_into_place(std::string const& path, std::string const& bytes, bool read_only)
{
    FileDescriptor const content(memory_file());
    if (!content.valid())
        return errno;
    if (int const error_number = write_all(content.get(), bytes))
        return fail_with(error_number);
    return flushed(put_file(path, {}, content.get(), bytes.size(), read_only, &bytes));
}

std::string FatVolume::problem() const
{
    return refusal_message(m_path, m_layout.refusal);
}

std::string FatVolume::label()
{
    std::string text = m_layout.label;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return code_page_from_utf8(text);
}

DWORD FatVolume::serial_number()
{
    return m_layout.serial_number;
}

std::string FatVolume::file_system_name()
{
    return m_layout.version == "FAT32" ? "FAT32" : "FAT";
}

}
