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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <regex>
#include <sys/mman.h>
#include <unistd.h>

namespace win32 {

namespace {

// A path as the programs take an existing entry: they match it as a
// pattern, in which '[' opens a set of characters, so a '[' of a name is
// given as the set of it alone. ('*' and '?' cannot be in a Windows name.)
std::string drive_path(std::string const& path)
{
    std::string argument = "q:";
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

struct Listed {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
};

// The lines of a program's output, without their line ends.
std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The entries of an "mdir -a" listing: the short name and extension, the
// size or <DIR>, the date and time, then the long name when there is one.
// A name with no long name is shown by its short name in the case it is
// stored with ("logo     sys" for logo.sys).
std::vector<Listed> entries_of_listing(std::string const& text)
{
    static std::regex const line_form(R"(^(.+?) +(<DIR>|[0-9]+) +[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{1,2}:[0-9]{2}(.*)$)");
    std::vector<Listed> entries;
    for (std::string const& line : lines_of(text)) {
        std::smatch parts;
        if (!std::regex_match(line, parts, line_form))
            continue;
        Listed entry;
        std::string const rest = parts[3].str();
        if (rest.size() > 2 && rest[0] == ' ' && rest[1] == ' ') {
            entry.name = rest.substr(2);
        } else {
            std::string const short_name = parts[1].str();
            std::size_t const gap = short_name.find(' ');
            entry.name = short_name.substr(0, gap);
            if (gap != std::string::npos) {
                std::size_t const extension = short_name.find_first_not_of(' ', gap);
                if (extension != std::string::npos)
                    entry.name.append(".").append(short_name, extension);
            }
        }
        while (!entry.name.empty() && entry.name.back() == ' ')
            entry.name.pop_back();
        if (entry.name.empty() || entry.name == "." || entry.name == "..")
            continue;
        entry.folder = parts[2].str() == "<DIR>";
        if (!entry.folder)
            entry.size = std::stoull(parts[2].str());
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The attributes of an "mattrib" listing, by name: each line holds the
// letters A, S, H and R where set, then the entry's full path.
std::unordered_map<std::string, DWORD> attributes_of_listing(std::string const& text)
{
    std::unordered_map<std::string, DWORD> attributes;
    for (std::string const& line : lines_of(text)) {
        std::size_t const drive = line.find(":/");
        if (drive == std::string::npos || drive == 0)
            continue;
        std::string const flags = line.substr(0, drive - 1);
        DWORD value = 0;
        if (flags.find('A') != std::string::npos)
            value |= FILE_ATTRIBUTE_ARCHIVE;
        if (flags.find('S') != std::string::npos)
            value |= FILE_ATTRIBUTE_SYSTEM;
        if (flags.find('H') != std::string::npos)
            value |= FILE_ATTRIBUTE_HIDDEN;
        if (flags.find('R') != std::string::npos)
            value |= FILE_ATTRIBUTE_READONLY;
        attributes[last_name_of(line.substr(drive + 1))] = value;
    }
    return attributes;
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
    if (!volume->layout().usable()) {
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
        return false;
    }
    bool const same_file = m_fd >= 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino;
    if (same_file && same_look(now, m_seen))
        return m_layout.usable();
    forget_everything();
    bool const recognise = !same_file || now.st_size != m_seen.st_size;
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
    return m_layout.usable();
}

// A raw image cut short has no partition table to tell; the file system's
// own size, as mtools reads it, does. (A partition's length is checked
// against its table when the image is recognised.)
void FatVolume::check_length_holds_the_file_system()
{
    MtoolsRun const info = run_mtools(image(), { "minfo", "q:" });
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

FatVolume::Listing const* FatVolume::listing(std::string const& folder)
{
    if (!look_at_image()) {
        errno = ENOMEDIUM;
        return nullptr;
    }
    if (auto const found = m_listings.find(folder); found != m_listings.end())
        return &found->second;

    // The names, sizes and kinds, and the attributes: two programs, run
    // side by side.
    std::vector<MtoolsRun> const runs = run_mtools_together(
        image(), { { "mdir", "-a", "-f", folder == "/" ? drive_path(folder) : drive_path(folder) + "/" }, { "mattrib", drive_path(join(folder, "*")) } });
    MtoolsRun const& directory = runs[0];
    if (!directory.ok()) {
        errno = errno_of_mtools_failure(directory);
        return nullptr;
    }
    std::vector<Listed> const listed = entries_of_listing(directory.output);
    std::unordered_map<std::string, DWORD> flags;
    if (!listed.empty()) {
        // An empty folder has nothing to match "*", which mattrib reports.
        MtoolsRun const& attributes = runs[1];
        if (!attributes.ok()) {
            errno = errno_of_mtools_failure(attributes);
            return nullptr;
        }
        flags = attributes_of_listing(attributes.output);
    }
    Listing result;
    for (Listed const& entry : listed) {
        auto const found = flags.find(entry.name);
        result.by_key.emplace(name_key(entry.name), result.entries.size());
        result.entries.push_back(entry_of(entry, found == flags.end() ? FILE_ATTRIBUTE_ARCHIVE : found->second, m_seen));
    }
    return &m_listings.emplace(folder, std::move(result)).first->second;
}

VolumeEntry FatVolume::find(std::string const& folder, std::string const& name)
{
    VolumeEntry entry;
    Listing const* entries = listing(folder);
    if (entries == nullptr) {
        entry.error_number = errno;
        return entry;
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
    if (user) {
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
    if (error_number == EIO)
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
                || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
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
    Listing const* entries = listing(folder);
    for (;;) {
        std::string name = win32::temporary_name(like);
        if (entries == nullptr || !entries->by_key.contains(name_key(name)))
            return name;
    }
}

// Every change to the image reaches the disk before the call that made it
// returns.
class FatVolume::FlushAfter {
public:
    explicit FlushAfter(FatVolume& volume)
        : m_volume(volume)
    {
        ++m_volume.m_writing;
    }
    ~FlushAfter()
    {
        m_volume.flush_image();
        // A view writes out what it keeps once the outermost call is done,
        // which changes the image file again: this call's change still.
        if (--m_volume.m_writing == 0 && m_volume.m_view) {
            m_volume.m_view->end_write();
            struct stat now {};
            if (m_volume.look(now) == 0 && now.st_dev == m_volume.m_seen.st_dev && now.st_ino == m_volume.m_seen.st_ino
                && now.st_size == m_volume.m_seen.st_size)
                m_volume.m_seen = now;
        }
    }
    FlushAfter(FlushAfter const&) = delete;
    FlushAfter& operator=(FlushAfter const&) = delete;

private:
    FatVolume& m_volume;
};

void FatVolume::flush_image()
{
    if (m_unflushed && m_fd >= 0)
        sys_calls().fsync(m_fd);
    m_unflushed = false;
}

int FatVolume::put_file(std::string const& path, std::string const& source, int content_fd, std::uint64_t size,
    bool read_only, std::string const* bytes)
{
    FlushAfter const flush(*this);
    if (int const error_number = writable())
        return error_number;
    std::string const folder = parent_of(path);
    std::string const from = source.empty() ? std::string(mtools_input) : drive_path(source);
    VolumeEntry const existing = find(folder, last_name_of(path));
    if (existing.error_number == ENOENT) {
        // A new file has no old one to keep whole: it is written in place.
        int error_number = change({ "mcopy", from, new_drive_path(path) }, {}, content_fd);
        if (error_number == 0 && read_only)
            error_number = change({ "mattrib", "+r", drive_path(path) }, {});
        if (error_number != 0) {
            change({ "mdel", drive_path(path) }, { folder });
            return fail_with(error_number);
        }
        note_file(path, size, read_only, bytes);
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
    if (read_only)
        result = change({ "mattrib", "+r", drive_path(temporary) }, {});
    if (result == 0)
        result = change({ "mren", "-D", "o", drive_path(temporary), new_drive_path(path) }, {});
    if (result != 0) {
        change({ "mdel", drive_path(temporary) }, { folder });
        return fail_with(result);
    }
    note_file(path, size, read_only, bytes);
    return 0;
}

void FatVolume::note_file(std::string const& path, std::uint64_t size, bool read_only, std::string const* bytes)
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
    auto const key = name_key(listed.name);
    if (auto const same = listing.by_key.find(key); same != listing.by_key.end()) {
        // A file replaced keeps the name it had.
        entry.name = listing.entries[same->second].name;
        listing.entries[same->second] = std::move(entry);
        return;
    }
    listing.by_key.emplace(key, listing.entries.size());
    listing.entries.push_back(std::move(entry));
}

int FatVolume::copy_within(std::string const& source, mode_t source_mode, std::string const& target)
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
    FlushAfter const flush(*this);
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
    if (!exists) {
        // Made at once, empty, so that an exclusive create claims its name
        // and the folder lists it while the handle is open.
        int result = change({ "mcopy", mtools_input, new_drive_path(on_disk) }, { parent_of(path) }, fd);
        if (result == 0 && read_only)
            result = change({ "mattrib", "+r", drive_path(on_disk) }, { parent_of(path) });
        if (result != 0)
            return result;
    }
    m_open[fd] = OpenImageFile { on_disk, exists && (flags & O_TRUNC) != 0, read_only };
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
    if (int const error_number = put_file(found->second.path, {}, fd, static_cast<std::uint64_t>(content.st_size),
            found->second.read_only, read_back ? &written_bytes : nullptr))
        return error_number;
    found->second.dirty = false;
    return 0;
}

int FatVolume::close(int fd, bool written)
{
    int const result = flush(fd, written);
    m_open.erase(fd);
    sys_calls().close(fd);
    return result;
}

int FatVolume::rename(std::string const& from, std::string const& to)
{
    FlushAfter const flush(*this);
    if (int const error_number = writable())
        return error_number;
    if (parent_of(from) != parent_of(to))
        return change({ "mmove", "-D", "o", drive_path(from), new_drive_path(to) }, { parent_of(from), parent_of(to), from });
    // A new spelling of the same name: mren takes it for the name itself,
    // and a rename keeps the case a short name was made with, so a file is
    // written afresh under the new spelling and the old one removed.
    if (same_name(last_name_of(from), last_name_of(to))) {
        VolumeEntry const source = find(parent_of(from), last_name_of(from));
        if (source.error_number == 0 && S_ISDIR(source.info.st_mode))
            return change({ "mren", drive_path(from), new_drive_path(to) }, { parent_of(from), from });
        std::string bytes;
        if (int const error_number = read_all(from, bytes))
            return error_number;
        bool const read_only = (source.attributes & FILE_ATTRIBUTE_READONLY) != 0;
        std::string const staged = join(parent_of(from), temporary_name(parent_of(from), last_name_of(to)));
        if (int const error_number = write_into_place(staged, bytes, read_only))
            return error_number;
        if (int const error_number = change({ "mdel", drive_path(from) }, { parent_of(from) }))
            return error_number;
        return change({ "mren", drive_path(staged), new_drive_path(to) }, { parent_of(from) });
    }
    return change({ "mren", "-D", "o", drive_path(from), new_drive_path(to) }, { parent_of(from), from });
}

int FatVolume::unlink(std::string const& path)
{
    FlushAfter const flush(*this);
    if (int const error_number = writable())
        return error_number;
    return change({ "mdel", drive_path(path) }, { parent_of(path) });
}

int FatVolume::mkdir(std::string const& path)
{
    FlushAfter const flush(*this);
    if (int const error_number = writable())
        return error_number;
    return change({ "mmd", new_drive_path(path) }, { parent_of(path) });
}

int FatVolume::rmdir(std::string const& path)
{
    FlushAfter const flush(*this);
    if (int const error_number = writable())
        return error_number;
    return change({ "mrd", drive_path(path) }, { parent_of(path), path });
}

int FatVolume::set_read_only(std::string const& path, struct stat const& /*info*/, bool read_only)
{
    FlushAfter const flush(*this);
    if (int const error_number = writable())
        return error_number;
    return change({ "mattrib", read_only ? "+r" : "-r", drive_path(path) }, { parent_of(path) });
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
    return put_file(path, {}, content.get(), bytes.size(), read_only, &bytes);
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
