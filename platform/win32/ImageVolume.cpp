// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a FAT disk image as a volume, through GNU mtools.
#include "platform/win32/ImageVolume.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/DriveNotice.h"
#include "platform/win32/ImageLock.h"
#include "platform/win32/NameCompare.h"
#include "platform/win32/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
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
    // The path "/a[1].txt" becomes "q:/a[[]1].txt". A '*' passes through unchanged, which
    // listing() relies on to match a whole folder.
    std::string argument = "q:";
    for (char c : path)
        argument += c == '[' ? std::string("[[]") : std::string(1, c);
    return argument;
}

// A path as the programs take a name to make: the folders on the way are
// matched, the last name is taken as it is.
std::string new_drive_path(std::string const& path)
{
    // "/a[1]/b[2]" becomes "q:/a[[]1]/b[2]". With no slash in the path, npos + 1 wraps to 0 and
    // the whole of it counts as the last name.
    std::size_t const slash = path.rfind('/');
    return drive_path(path.substr(0, slash + 1)) + path.substr(slash + 1);
}

// A path without a slash is returned whole, since npos + 1 is 0.
std::string last_name_of(std::string const& path)
{
    return path.substr(path.rfind('/') + 1);
}

// The key that listings are searched by. Every character is folded to upper case after decoding,
// so "Readme.txt" and "README.TXT" meet at one key, and letters outside ASCII are folded as
// characters rather than bytes.
std::u32string key_of(std::string const& name)
{
    std::u32string key;
    for (char32_t character : decode_utf8(name))
        key.push_back(upper_case_of(character));
    return key;
}

std::string first_line(std::string const& text)
{
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Lets a method set errno and return -1 in one statement. Any clean-up that could change errno has
// to come before it.
int fail_with(int error_number)
{
    errno = error_number;
    return -1;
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
        // The last line may lack a line end; it then runs to the end of the text, and start moves
        // past the end and stops the loop.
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
    // The headings and totals of the listing do not have this shape and are skipped. The first
    // group is lazy, so the run of spaces before the size stays out of the short name.
    static std::regex const line_form(R"(^(.+?) +(<DIR>|[0-9]+) +[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{1,2}:[0-9]{2}(.*)$)");
    std::vector<Listed> entries;
    for (std::string const& line : lines_of(text)) {
        std::smatch parts;
        if (!std::regex_match(line, parts, line_form))
            continue;
        Listed entry;
        std::string const rest = parts[3].str();
        // A long name follows the time after two spaces. Anything shorter is padding, and the name
        // is built from the short one instead.
        if (rest.size() > 2 && rest[0] == ' ' && rest[1] == ' ') {
            entry.name = rest.substr(2);
        } else {
            std::string const short_name = parts[1].str();
            // The first space ends the base and the next non-space starts the extension: "logo
            // sys" gives "logo" and "sys", joined as "logo.sys". With no space, or nothing behind
            // it, there is no extension.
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
        // The folder's entries for itself and its parent are not files of the volume.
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
        // The cut is made before the drive letter, so neither it nor the path can be taken for a
        // flag. A line with A and R before "q:/DIR/FILE.TXT" yields archive and read-only under
        // "FILE.TXT".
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
        // Keyed by the last name alone, so one call can serve one folder's listing; the same name
        // from two folders would overwrite itself.
        attributes[last_name_of(line.substr(drive + 1))] = value;
    }
    return attributes;
}

HostEntry entry_of(Listed const& listed, DWORD flags, struct stat const& image)
{
    HostEntry entry;
    entry.name = listed.name;
    entry.attributes = flags | (listed.folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    // A file with no attribute at all is a normal file.
    if (entry.attributes == 0)
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
    // Folders get 0555 or 0755. For files the execute bits are masked off, leaving 0444 or 0644.
    mode_t const permissions = (flags & FILE_ATTRIBUTE_READONLY) != 0 ? 0555 : 0755;
    entry.info.st_mode = (listed.folder ? S_IFDIR : S_IFREG) | (listed.folder ? permissions : permissions & 0666);
    entry.info.st_size = static_cast<off_t>(listed.size);
    entry.info.st_nlink = 1;
    entry.info.st_dev = image.st_dev;
    // Each entry carries the modification time of the image file, not the date shown in the
    // listing.
    entry.info.st_mtim = image.st_mtim;
    return entry;
}

// Nothing means the label is missing; a label with no digits behind it reads as 0.
std::optional<std::uint64_t> number_after(std::string const& text, std::string const& label)
{
    std::size_t const at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoull(text.c_str() + at + label.size(), nullptr, 10);
}

// The change time is compared as well as the modification time, since a program can set the latter
// back after writing.
bool same_look(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}

ImageVolume::ImageVolume(std::string image_path)
    : m_path(std::move(image_path))
{
}

// Closes the handles still open without writing their content back; that takes flush() or close()
// beforehand.
ImageVolume::~ImageVolume()
{
    for (auto const& [fd, file] : m_open)
        ::close(fd);
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string ImageVolume::name_for_messages() const
{
    return "The disk image " + m_path;
}

// The gate in front of the caches: methods that use listings or contents come through here first,
// so that a change made to the image from outside empties them. On false, m_layout.problem holds
// the reason in words.
bool ImageVolume::look_at_image()
{
    struct stat now {};
    if (::stat(m_path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) {
        m_layout = {};
        m_layout.problem = m_path + " cannot be read.";
        forget_everything();
        return false;
    }
    // Without an open descriptor nothing counts as the same file, so an open that failed is tried
    // again on the next call.
    bool const same_file = m_fd >= 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino;
    if (same_file && same_look(now, m_seen))
        return m_layout.usable;
    forget_everything();
    // A changed time alone empties the caches but keeps the layout; another file or another size
    // has the content recognised afresh.
    bool const recognise = !same_file || now.st_size != m_seen.st_size;
    if (!same_file) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Opened read-only even though the volume can be changed: mtools is given the changes to
        // make, and image_user() asks for a read lease on this descriptor, which Linux grants on a
        // read-only one alone.
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    m_seen = now;
    if (m_fd < 0) {
        m_layout = {};
        m_layout.problem = m_path + " cannot be read.";
        return false;
    }
    if (recognise) {
        m_layout = probe_image(m_fd, static_cast<std::uint64_t>(now.st_size), m_path);
        // Offset 0 means a file system with no partition table around it. The check writes its own
        // reason into the problem, so clearing the flag is enough here.
        if (m_layout.usable && m_layout.offset == 0 && !length_holds_the_file_system())
            m_layout.usable = false;
    }
    return m_layout.usable;
}

// A raw image cut short has no partition table to tell; the file system's
// own size, as mtools reads it, does. (A partition's length is checked
// against its table when the image is recognised.)
bool ImageVolume::length_holds_the_file_system()
{
    MtoolsRun const info = run_mtools(image(), { "minfo", "q:" });
    if (!info.ok()) {
        m_layout.problem = "mtools cannot read the FAT file system in " + m_path + ": " + first_line(info.errors);
        return false;
    }
    auto const sector_size = number_after(info.output, "sector size: ");
    auto sectors = number_after(info.output, "small size: ");
    // FAT keeps a small sector count of 16 bits, which is zero when the number does not fit and
    // the big one holds it. A floppy with 512-byte sectors and a small size of 2880 comes to
    // 1474560 bytes.
    if (!sectors || *sectors == 0)
        sectors = number_after(info.output, "big size: ");
    // If mtools does not print one of the numbers, there is nothing to compare and the image is
    // accepted.
    if (sector_size && sectors && *sector_size * *sectors > m_layout.length) {
        m_layout.problem = m_path + " is cut short: its file system is " + std::to_string(*sector_size * *sectors)
            + " bytes long, but the image holds " + std::to_string(m_layout.length)
            + " of them. It may not have been copied in full.";
        return false;
    }
    return true;
}

int ImageVolume::root_info(struct stat& info)
{
    // The root has no entry in any listing, so its details are made up from the image file itself.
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

std::string ImageVolume::join(std::string const& folder, std::string const& name) const
{
    // The root already ends in a slash; without the special case its children would start with
    // two.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ImageVolume::parent_of(std::string const& path) const
{
    std::size_t const slash = path.rfind('/');
    // "/A/B" gives "/A", while "/A" and a bare name both give "/". These are the spellings the
    // listing cache uses as keys.
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Gives the cached listing of a folder, filling the cache on a miss. The pointer leads into
// m_listings and must not be used after a call that can drop entries, such as another look at the
// image or a change. On failure it is null, errno is set and nothing is cached.
ImageVolume::Listing const* ImageVolume::listing(std::string const& folder)
{
    if (!look_at_image()) {
        errno = ENOMEDIUM;
        return nullptr;
    }
    // Looked up after the image has been looked at, which may just have emptied the cache.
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
    // mattrib's result is judged only when mdir found entries, so its complaint about an empty
    // folder does not turn into an error.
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
        result.by_key.emplace(key_of(entry.name), result.entries.size());
        // An entry mattrib did not report under the same spelling is taken as an ordinary archived
        // file.
        result.entries.push_back(entry_of(entry, found == flags.end() ? FILE_ATTRIBUTE_ARCHIVE : found->second, m_seen));
    }
    return &m_listings.emplace(folder, std::move(result)).first->second;
}

// The result is a copy, so it stays valid when the cache changes. Failure is told through
// error_number: ENOENT for a missing name, otherwise the error of the listing.
HostEntry ImageVolume::find(std::string const& folder, std::string const& name)
{
    HostEntry entry;
    Listing const* entries = listing(folder);
    if (entries == nullptr) {
        entry.error_number = errno;
        return entry;
    }
    auto const found = entries->by_key.find(key_of(name));
    if (found == entries->by_key.end()) {
        entry.error_number = ENOENT;
        return entry;
    }
    return entries->entries[found->second];
}

int ImageVolume::list(std::string const& folder, std::vector<HostEntry>& entries)
{
    Listing const* found = listing(folder);
    if (found == nullptr)
        return -1;
    // Entries are appended; what the caller's vector already holds is kept.
    entries.insert(entries.end(), found->entries.begin(), found->entries.end());
    return 0;
}

// To be called before an operation changes the image. The tests go from cheap to costly, and each
// refusal leaves a notice for the user as well as an errno: ENOMEDIUM, EROFS or ETXTBSY.
int ImageVolume::writable()
{
    if (!look_at_image()) {
        note_drive_notice(m_layout.problem);
        return fail_with(ENOMEDIUM);
    }
    if (::access(m_path.c_str(), W_OK) != 0) {
        note_drive_notice(name_for_messages() + " may not be written by you, so nothing was changed on it.");
        return fail_with(EROFS);
    }
    if (auto const user = image_user(m_fd)) {
        std::string who = "another program";
        // A process number of 0 means a holder was noticed but could not be identified.
        if (user->pid != 0)
            who += " (" + user->program + ", process " + std::to_string(user->pid) + ")";
        note_drive_notice(name_for_messages() + " is in use: " + who + " " + user->how
            + ". A virtual machine may be running on it, and writing under it would damage the drive, so nothing was written. Shut the virtual machine down first, then try again.");
        return fail_with(ETXTBSY);
    }
    return 0;
}

// Runs one mtools command that alters the image. The touched folders are those whose cached
// listings and contents it makes stale; an empty list is for callers that correct the cache
// themselves through note_file().
int ImageVolume::change(std::vector<std::string> const& arguments, std::vector<std::string> const& touched, int input_fd)
{
    MtoolsRun const run = run_mtools(image(), arguments, input_fd);
    // Done before the result is looked at, because a command that failed may still have altered
    // part of the image.
    changed(touched);
    if (run.ok())
        return 0;
    int const error_number = errno_of_mtools_failure(run);
    // Other errors have an errno that speaks for itself; for EIO the first line of mtools' own
    // message is passed on.
    if (error_number == EIO)
        note_drive_notice(name_for_messages() + " could not be changed: " + first_line(run.errors));
    return fail_with(error_number);
}

void ImageVolume::forget_everything()
{
    m_listings.clear();
    m_contents.clear();
    // The running total must go to zero with the map it counts.
    m_contents_size = 0;
}

// Drops what is cached for the touched folders and marks the image as needing a flush. It also
// records the image's new times, so that the volume's own write is not mistaken for a foreign one
// at the next look, which would empty every cache.
void ImageVolume::changed(std::vector<std::string> const& touched)
{
    // The slash test keeps neighbours apart: "/GAMES" covers "/GAMES/SAVE" but not "/GAMES2". For
    // "/" it matches the root alone, so a change there leaves the listings of deeper folders in
    // place.
    auto const under = [&](std::string const& path) {
        return std::any_of(touched.begin(), touched.end(), [&](std::string const& folder) {
            return path == folder
                || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
        });
    };
    for (auto listing = m_listings.begin(); listing != m_listings.end();)
        listing = under(listing->first) ? m_listings.erase(listing) : std::next(listing);
    for (auto kept = m_contents.begin(); kept != m_contents.end();) {
        // Contents are judged by the folder they lie in, so touching a folder drops the bytes of
        // the files in it.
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
    // The new times are accepted only for the same file at the same size. Otherwise m_seen stays
    // old, and the next look treats the image as changed.
    if (::stat(m_path.c_str(), &now) == 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino
        && now.st_size == m_seen.st_size)
        m_seen = now;
}

// Makes an unused 8.3 name whose letter case follows that of the final name. The case matters
// because the file is later renamed, and a rename keeps the case flags it was created with.
std::string ImageVolume::temporary_name(std::string const& folder, std::string const& like)
{
    static std::mt19937 random { std::random_device {}() };
    static char const digits[] = "0123456789abcdef";
    // FAT keeps one flag each for a short name's base and extension being
    // lower case; a part with a lower-case letter and no upper-case one
    // takes it.
    auto const lower = [](std::string_view part) {
        // "readme" counts as lower case; "ReadMe" and "123" do not.
        bool has_lower = false;
        for (char c : part) {
            if (c >= 'A' && c <= 'Z')
                return false;
            has_lower = has_lower || (c >= 'a' && c <= 'z');
        }
        return has_lower;
    };
    std::size_t const dot = like.rfind('.');
    // With no dot, substr takes the whole name as the base.
    bool const lower_base = lower(std::string_view(like).substr(0, dot));
    bool const lower_extension = dot != std::string::npos && lower(std::string_view(like).substr(dot + 1));
    Listing const* entries = listing(folder);
    for (;;) {
        auto const value = static_cast<std::uint32_t>(random());
        std::string name = lower_base ? "~qv" : "~QV";
        // Five digits from the low 20 bits fill the base to eight characters: 0x1a2b3 gives
        // "~qv1a2b3".
        for (int shift = 16; shift >= 0; shift -= 4) {
            char const digit = digits[(value >> shift) & 0xF];
            name += lower_base ? digit : static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
        }
        name += lower_extension ? ".tmp" : ".TMP";
        // If the folder cannot be listed, the name is returned without a check for a clash.
        if (entries == nullptr || !entries->by_key.contains(key_of(name)))
            return name;
    }
}

// Every change to the image reaches the disk before the call that made it
// returns.
class ImageVolume::FlushAfter {
public:
    // Declared first in an operation, so that its destructor runs after the last mtools command on
    // every return path, failed ones included.
    explicit FlushAfter(ImageVolume& volume)
        : m_volume(volume)
    {
    }
    ~FlushAfter() { m_volume.flush_image(); }
    FlushAfter(FlushAfter const&) = delete;
    FlushAfter& operator=(FlushAfter const&) = delete;

private:
    ImageVolume& m_volume;
};

// Costs nothing when no change was made since the last flush, so operations that nest, such as a
// rename that stages a file, can each ask for one.
void ImageVolume::flush_image()
{
    if (m_unflushed && m_fd >= 0)
        ::fsync(m_fd);
    m_unflushed = false;
}

// Writes a whole file, either from content_fd when source is empty or from another file of the
// image. The bytes, when given, must equal the new content, since they go into the cache as such.
// A file that exists is replaced by way of a temporary one, so a failed copy leaves the old
// content alone.
int ImageVolume::put_file(std::string const& path, std::string const& source, int content_fd, std::uint64_t size,
    bool read_only, std::string const* bytes)
{
    FlushAfter const flush(*this);
    if (writable() != 0)
        return -1;
    std::string const folder = parent_of(path);
    std::string const from = source.empty() ? std::string(mtools_input) : drive_path(source);
    HostEntry const existing = find(folder, last_name_of(path));
    if (existing.error_number == ENOENT) {
        // A new file has no old one to keep whole: it is written in place.
        if (change({ "mcopy", from, new_drive_path(path) }, {}, content_fd) != 0
            || (read_only && change({ "mattrib", "+r", drive_path(path) }, {}) != 0)) {
            // Saved because removing the partial file runs another command, which may set errno
            // anew.
            int const error_number = errno;
            change({ "mdel", drive_path(path) }, { folder });
            return fail_with(error_number);
        }
        note_file(path, size, read_only, bytes);
        return 0;
    }
    std::string const temporary = join(folder, temporary_name(folder, last_name_of(path)));
    // The temporary name never shows in a listing kept; the folder's is told
    // of the file once it is in place.
    if (change({ "mcopy", from, new_drive_path(temporary) }, {}, content_fd) != 0) {
        changed({ folder });
        return -1;
    }
    int result = 0;
    // Set while the file still has its temporary name, so it already has the attribute when it
    // appears under the final one.
    if (read_only)
        result = change({ "mattrib", "+r", drive_path(temporary) }, {});
    if (result == 0)
        result = change({ "mren", "-D", "o", drive_path(temporary), new_drive_path(path) }, {});
    if (result != 0) {
        int const error_number = errno;
        change({ "mdel", drive_path(temporary) }, { folder });
        return fail_with(error_number);
    }
    note_file(path, size, read_only, bytes);
    return 0;
}

// Brings the caches in line with a file just written, without reading the image again. It has to
// follow the last change(), so that the entry takes its time from the updated m_seen.
void ImageVolume::note_file(std::string const& path, std::uint64_t size, bool read_only, std::string const* bytes)
{
    if (bytes != nullptr)
        keep_contents(path, *bytes);
    else
        forget_contents(path);
    auto const found = m_listings.find(parent_of(path));
    // A folder that was never listed has nothing to correct and is read when first asked for.
    if (found == m_listings.end())
        return;
    Listing& listing = found->second;
    Listed listed;
    listed.name = last_name_of(path);
    listed.size = size;
    DWORD const flags = FILE_ATTRIBUTE_ARCHIVE | (read_only ? FILE_ATTRIBUTE_READONLY : 0);
    HostEntry entry = entry_of(listed, flags, m_seen);
    auto const key = key_of(listed.name);
    if (auto const same = listing.by_key.find(key); same != listing.by_key.end()) {
        // A file replaced keeps the name it had.
        entry.name = listing.entries[same->second].name;
        // Replaced in its old position, so the indexes in by_key stay right.
        listing.entries[same->second] = std::move(entry);
        return;
    }
    // The index is taken before the entry is appended, when the size still equals its future
    // position.
    listing.by_key.emplace(key, listing.entries.size());
    listing.entries.push_back(std::move(entry));
}

int ImageVolume::copy_within(std::string const& source, mode_t source_mode, std::string const& target)
{
    HostEntry const found = find(parent_of(source), last_name_of(source));
    if (found.error_number != 0)
        return fail_with(found.error_number);
    // Looked up after find(), which may empty the contents if the image has changed.
    auto const kept = m_contents.find(source);
    std::string const* bytes = kept == m_contents.end() ? nullptr : &kept->second;
    // A copy of the kept bytes, which keeping them for the target may move.
    std::optional<std::string> const copy = bytes == nullptr ? std::nullopt : std::optional<std::string>(*bytes);
    // mcopy reads the source from the image itself; the kept bytes serve only to fill the cache
    // for the target. A source mode with no write bit makes the copy read-only.
    return put_file(target, source, -1, static_cast<std::uint64_t>(found.info.st_size), (source_mode & 0222) == 0,
        copy ? &*copy : nullptr);
}

// Hands out a descriptor of a memory file holding a copy of the content. What is written to it
// reaches the image through flush() or close(), so each descriptor has to be given back through
// close() here.
int ImageVolume::open(std::string const& path, int flags, mode_t mode)
{
    FlushAfter const flush(*this);
    HostEntry const existing = find(parent_of(path), last_name_of(path));
    bool const exists = existing.error_number == 0;
    if (!exists && existing.error_number != ENOENT)
        return fail_with(existing.error_number);
    if (exists && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0)
        return fail_with(EEXIST);
    if (!exists && (flags & O_CREAT) == 0)
        return fail_with(ENOENT);
    if (exists && S_ISDIR(existing.info.st_mode))
        return fail_with(EISDIR);
    // Truncating or creating alters the image even when the handle itself is read-only.
    bool const writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0 || !exists;
    if (writes && writable() != 0)
        return -1;

    int const fd = ::memfd_create("quorvane-image-file", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    // An existing file goes by the spelling stored in the folder, which may differ in case from
    // the one asked for.
    std::string const on_disk = join(parent_of(path), exists ? existing.name : last_name_of(path));
    bool const read_only = (mode & 0222) == 0;
    if (exists && (flags & O_TRUNC) == 0) {
        std::string bytes;
        bool copied = read_file(on_disk, bytes) == 0;
        for (std::size_t done = 0; copied && done < bytes.size();) {
            ssize_t const put = ::write(fd, bytes.data() + done, bytes.size() - done);
            // An interrupted write counts as neither failure nor progress, and the loop tries it
            // again.
            copied = put > 0 || (put < 0 && errno == EINTR);
            done += put > 0 ? static_cast<std::size_t>(put) : 0;
        }
        // The writes left the position at the end; the caller expects to start at the beginning.
        if (!copied || ::lseek(fd, 0, SEEK_SET) != 0) {
            int const error_number = errno;
            ::close(fd);
            return fail_with(error_number);
        }
    }
    if (!exists) {
        // Made at once, empty, so that an exclusive create claims its name
        // and the folder lists it while the handle is open.
        int result = change({ "mcopy", mtools_input, new_drive_path(on_disk) }, { parent_of(path) }, fd);
        if (result == 0 && read_only)
            result = change({ "mattrib", "+r", drive_path(on_disk) }, { parent_of(path) });
        if (result != 0) {
            int const error_number = errno;
            ::close(fd);
            return fail_with(error_number);
        }
    }
    // A truncated file is marked dirty: the image still has the old content, and closing must
    // empty it even if nothing is written. A new file needs no mark, as it was just created empty.
    m_open[fd] = OpenImageFile { on_disk, exists && (flags & O_TRUNC) != 0, read_only };
    return fd;
}

int ImageVolume::flush(int fd, bool written)
{
    auto const found = m_open.find(fd);
    if (found == m_open.end())
        return fail_with(EBADF);
    // The caller says whether it wrote to the descriptor; the dirty mark covers a truncation
    // without a write.
    if (!written && !found->second.dirty)
        return 0;
    struct stat content {};
    if (::fstat(fd, &content) != 0)
        return -1;
    // What was written is read back from the descriptor, to be kept.
    std::string written_bytes(static_cast<std::size_t>(content.st_size), '\0');
    // pread leaves the handle's position where the program has it. A short read just means the
    // content is not cached.
    bool const read_back = ::pread(fd, written_bytes.data(), written_bytes.size(), 0) == content.st_size;
    if (put_file(found->second.path, {}, fd, static_cast<std::uint64_t>(content.st_size), found->second.read_only,
            read_back ? &written_bytes : nullptr)
        != 0)
        return -1;
    // Cleared after success alone, so a truncation that could not be stored is tried again at the
    // next flush or close.
    found->second.dirty = false;
    return 0;
}

int ImageVolume::close(int fd, bool written)
{
    // The descriptor is closed even if this fails, and the memory copy goes with it. The flush's
    // errno is saved so that the caller sees it rather than one left by the closing.
    int const result = flush(fd, written);
    int const error_number = errno;
    m_open.erase(fd);
    ::close(fd);
    errno = error_number;
    return result;
}

int ImageVolume::rename(std::string const& from, std::string const& to)
{
    FlushAfter const flush(*this);
    if (writable() != 0)
        return -1;
    // mren works within a folder, so a move between two takes mmove. Naming the old path as
    // touched also drops listings kept for a moved folder and for those below it.
    if (parent_of(from) != parent_of(to))
        return change({ "mmove", "-D", "o", drive_path(from), new_drive_path(to) }, { parent_of(from), parent_of(to), from });
    // A new spelling of the same name: mren takes it for the name itself,
    // and a rename keeps the case a short name was made with, so a file is
    // written afresh under the new spelling and the old one removed.
    if (same_name(last_name_of(from), last_name_of(to))) {
        HostEntry const source = find(parent_of(from), last_name_of(from));
        if (source.error_number == 0 && S_ISDIR(source.info.st_mode))
            return change({ "mren", drive_path(from), new_drive_path(to) }, { parent_of(from), from });
        std::string bytes;
        if (read_all(from, bytes) != 0)
            return -1;
        bool const read_only = (source.attributes & FILE_ATTRIBUTE_READONLY) != 0;
        // Named after the new spelling, so the staged file gets its case flags: for README.TXT to
        // readme.txt it looks like "~qv1a2b3.tmp", and the final mren keeps the lower case.
        std::string const staged = join(parent_of(from), temporary_name(parent_of(from), last_name_of(to)));
        if (write_into_place(staged, bytes, read_only) != 0)
            return -1;
        // Comes after the staged copy is complete, so the content is on the image under one name
        // or the other throughout.
        if (change({ "mdel", drive_path(from) }, { parent_of(from) }) != 0)
            return -1;
        return change({ "mren", drive_path(staged), new_drive_path(to) }, { parent_of(from) });
    }
    return change({ "mren", "-D", "o", drive_path(from), new_drive_path(to) }, { parent_of(from), from });
}

int ImageVolume::unlink(std::string const& path)
{
    FlushAfter const flush(*this);
    if (writable() != 0)
        return -1;
    // Touching the parent is enough to drop both its listing and the file's cached bytes.
    return change({ "mdel", drive_path(path) }, { parent_of(path) });
}

int ImageVolume::mkdir(std::string const& path)
{
    FlushAfter const flush(*this);
    if (writable() != 0)
        return -1;
    return change({ "mmd", new_drive_path(path) }, { parent_of(path) });
}

int ImageVolume::rmdir(std::string const& path)
{
    FlushAfter const flush(*this);
    if (writable() != 0)
        return -1;
    // The folder's own path is touched too, or its cached listing would outlive it.
    return change({ "mrd", drive_path(path) }, { parent_of(path), path });
}

int ImageVolume::set_read_only(std::string const& path, struct stat const& /*info*/, bool read_only)
{
    FlushAfter const flush(*this);
    if (writable() != 0)
        return -1;
    return change({ "mattrib", read_only ? "+r" : "-r", drive_path(path) }, { parent_of(path) });
}

int ImageVolume::read_all(std::string const& path, std::string& bytes)
{
    // read_file() trusts the cache without looking at the image, so the look has to happen here.
    if (!look_at_image())
        return fail_with(ENOMEDIUM);
    return read_file(path, bytes);
}

void ImageVolume::forget_contents(std::string const& path)
{
    if (auto const old = m_contents.find(path); old != m_contents.end()) {
        m_contents_size -= old->second.size();
        m_contents.erase(old);
    }
}

// Keeps a copy of a file's bytes under its path. The argument must not refer to an entry of
// m_contents, since the old entry is erased before the bytes are copied.
void ImageVolume::keep_contents(std::string const& path, std::string const& bytes)
{
    // The limits are 2 MiB for one file and 16 MiB for all together.
    constexpr std::size_t largest_kept = 2 << 20;
    constexpr std::size_t most_kept = 16 << 20;
    // Done before the size test, so that a file grown too large to keep does not leave its old
    // bytes behind.
    forget_contents(path);
    if (bytes.size() > largest_kept)
        return;
    // When the total would pass the limit everything is dropped at once, which needs no record of
    // what was used last.
    if (m_contents_size + bytes.size() > most_kept) {
        m_contents.clear();
        m_contents_size = 0;
    }
    m_contents.emplace(path, bytes);
    m_contents_size += bytes.size();
}

// Serves a file from the cache, or has mcopy write it to a memory file and reads that. The caller
// must have looked at the image beforehand.
int ImageVolume::read_file(std::string const& path, std::string& bytes)
{
    if (auto const kept = m_contents.find(path); kept != m_contents.end()) {
        bytes = kept->second;
        return 0;
    }
    int const fd = ::memfd_create("quorvane-image-file", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    MtoolsRun const run = run_mtools(image(), { "mcopy", drive_path(path), "-" }, -1, fd);
    if (!run.ok()) {
        ::close(fd);
        return fail_with(errno_of_mtools_failure(run));
    }
    bytes.clear();
    // mcopy's output moved the position they share to the end, so it is set back before reading.
    char buffer[64 * 1024];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t const got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    keep_contents(path, bytes);
    return 0;
}

// Stores bytes held in memory as a file, by way of a memory file that mtools can read as its
// input. The caller checks writable() through put_file().
int ImageVolume::write_into_place(std::string const& path, std::string const& bytes, bool read_only)
{
    int const fd = ::memfd_create("quorvane-image-file", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            int const error_number = errno;
            ::close(fd);
            return fail_with(error_number);
        }
        done += static_cast<std::size_t>(put);
    }
    int const result = put_file(path, {}, fd, bytes.size(), read_only, &bytes);
    // Kept across the closing, so a failure of put_file() reaches the caller with its own errno.
    int const error_number = errno;
    ::close(fd);
    errno = error_number;
    return result;
}

// Tells of the last look at the image and does not take a new one; the label, serial number and
// file system name below do the same.
std::string ImageVolume::problem() const
{
    return m_layout.usable ? std::string() : m_layout.problem;
}

std::string ImageVolume::label()
{
    // Spaces at the end are the padding of FAT's fixed-width label field, not part of the label.
    std::string text = m_layout.label;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return code_page_from_utf8(text);
}

DWORD ImageVolume::serial_number()
{
    return m_layout.serial_number;
}

std::string ImageVolume::file_system_name()
{
    // Windows reports FAT12 and FAT16 volumes alike as "FAT".
    return m_layout.version == "FAT32" ? "FAT32" : "FAT";
}

}
