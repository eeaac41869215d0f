// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a FAT disk image as a volume, through GNU mtools.
#include "platform/win32/volumes/fat/FatVolume.h"

#include "platform/win32/rules/CodePage.h"
#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/VolumeFailure.h"
#include "platform/win32/volumes/fat/FatEntry.h"
#include "platform/win32/volumes/fat/FatPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace win32 {

std::vector<CachedEntry> FatVolume::cached(std::vector<MtoolsListedEntry> const& listed, struct stat const& image)
{
    std::vector<CachedEntry> entries;
    entries.reserve(listed.size());
    for (MtoolsListedEntry const& one : listed) {
        entries.push_back({ fat_entry(one.listed.name, one.listed.folder, one.listed.size, one.attributes, image),
            one.listed.short_case });
    }
    return entries;
}

int FatVolume::memory_file()
{
    return sys_calls().memfd_create("quorvane-image-file", MFD_CLOEXEC);
}

int FatVolume::fail_with(int error_number)
{
    errno = error_number;
    return error_number;
}

FatVolume::FatVolume(
    std::string image_path, int fd, struct stat const& seen, FatLayout layout, std::shared_ptr<ImageView> view)
    : m_image(std::move(image_path), fd, seen, std::move(layout), std::move(view))
{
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
    // Its programs end before the volume does.
    m_ahead.reset();
    for (auto const& [fd, file] : m_open)
        sys_calls().close(fd);
}

bool FatVolume::look_at_image()
{
    settle_read_ahead();
    bool changed = false;
    bool const usable = m_image.look(changed);
    if (changed)
        forget_everything();
    return usable;
}

int FatVolume::root_info(struct stat& info)
{
    if (!look_at_image())
        return fail_with(ENOMEDIUM);
    info = {};
    info.st_mode = S_IFDIR | 0755;
    info.st_nlink = 1;
    info.st_dev = m_image.seen().st_dev;
    info.st_ino = m_image.seen().st_ino;
    info.st_mtim = m_image.seen().st_mtim;
    return 0;
}

std::string FatVolume::join(std::string const& folder, std::string const& name) const
{
    return fat_join(folder, name);
}

std::string FatVolume::parent_of(std::string const& path) const
{
    return fat_parent_of(path);
}

std::vector<VolumeEntry> const* FatVolume::listing(std::string const& folder)
{
    if (!look_at_image()) {
        errno = ENOMEDIUM;
        return nullptr;
    }
    if (auto const* whole = m_folders.whole(folder))
        return whole;
    std::vector<MtoolsListedEntry> listed;
    if (int const error_number = m_image.programs().list(folder, {}, listed)) {
        errno = error_number;
        return nullptr;
    }
    // Files this program has open and not yet put in the image show too.
    std::vector<std::string> pending;
    for (auto const& [fd, file] : m_open) {
        if (file.pending && parent_of(file.path) == folder)
            pending.push_back(fat_last_name_of(file.path));
    }
    m_folders.listed(folder, cached(listed, m_image.seen()), pending);
    return m_folders.whole(folder);
}

VolumeEntry FatVolume::find(std::string const& folder, std::string const& name)
{
    VolumeEntry entry;
    if (!look_at_image()) {
        entry.error_number = ENOMEDIUM;
        return entry;
    }
    if (!m_folders.knows(folder, name)) {
        // A name the programs can be asked for alone is looked up alone, so
        // that a folder of many files is not read whole for one of them.
        // The root is read whole: FAT12 and FAT16 give it room for 512
        // entries, and one listing of it answers every name after.
        if (MtoolsCalls::can_ask_for(name) && folder != root()) {
            std::vector<MtoolsListedEntry> listed;
            if (int const error_number = m_image.programs().list_name(folder, name, listed)) {
                entry.error_number = error_number;
                return entry;
            }
            m_folders.asked_name(folder, name, cached(listed, m_image.seen()));
        } else if (listing(folder) == nullptr) {
            entry.error_number = errno;
            return entry;
        }
    }
    VolumeEntry const* found = m_folders.entry(folder, name);
    if (found == nullptr) {
        entry.error_number = ENOENT;
        return entry;
    }
    return *found;
}

int FatVolume::list(std::string const& folder, std::vector<VolumeEntry>& entries)
{
    std::vector<VolumeEntry> const* found = listing(folder);
    if (found == nullptr)
        return errno;
    entries.insert(entries.end(), found->begin(), found->end());
    return 0;
}

int FatVolume::list_matching(std::string const& folder, std::string const& pattern,
    std::function<bool(std::string_view)> const& wanted, bool folders_only, std::vector<VolumeEntry>& entries)
{
    if (!look_at_image())
        return fail_with(ENOMEDIUM);
    bool const answered = m_folders.answers(folder, pattern);
    auto const asked = MtoolsCalls::pattern_of(pattern);
    if (!answered && (!asked || folder == root()))
        return Volume::list(folder, wanted, folders_only, entries);
    if (!answered) {
        // Only the names that match are asked for, so that a search for a
        // few names does not read a folder of many whole.
        std::vector<MtoolsListedEntry> listed;
        if (int const error_number = m_image.programs().list(folder, *asked, listed))
            return fail_with(error_number);
        m_folders.asked_pattern(folder, pattern, cached(listed, m_image.seen()));
    }
    for (VolumeEntry const& entry : m_folders.entries(folder)) {
        if (wanted(entry.name))
            entries.push_back(entry);
    }
    return 0;
}

int FatVolume::writable()
{
    if (!look_at_image())
        return fail_with(refuse_with(ENOMEDIUM, problem()));
    if (int const error_number = m_image.writable())
        return fail_with(error_number);
    return 0;
}

int FatVolume::change(MtoolsRun const& run, std::vector<std::string> const& touched)
{
    changed(touched);
    if (run.ok())
        return 0;
    int const error_number = errno_of_mtools_failure(run);
    if (error_number == ENOSPC)
        return fail_with(refuse_with(error_number, m_image.name_for_messages()
            + " is full: there is no room in it for what was written, so that was not written. Delete files on the drive to make room, then try again."));
    if (error_number == EROFS || error_number == EACCES)
        return fail_with(refuse_with(error_number, m_image.name_for_messages()
            + " could not be written, so nothing was changed on it (" + first_error_line(run)
            + "). Make the image file writable for you, or point the drive at a copy you may write, then try again."));
    if (error_number == EIO)
        return fail_with(refuse_with(error_number, m_image.name_for_messages() + " could not be changed: " + first_error_line(run)));
    return fail_with(error_number);
}

void FatVolume::forget_everything()
{
    m_folders.forget_everything();
    m_contents.forget_everything();
}

void FatVolume::changed(std::vector<std::string> const& touched)
{
    m_folders.forget(touched);
    m_contents.forget_under(touched);
    if (!m_image.is_open())
        return;
    m_unflushed = true;
    m_image.take_own_change();
}

int FatVolume::flushed(int result)
{
    if (!m_unflushed || !m_image.is_open())
        return result;
    m_unflushed = false;
    int const error_number = m_image.write_through();
    if (error_number == 0)
        return result;
    // What the programs wrote may not be on the disk: the call that wrote
    // it fails.
    if (result != 0)
        return result;
    return fail_with(refuse_with(error_number, m_image.name_for_messages() + " could not be written through to its disk ("
        + std::strerror(error_number) + "), so what was just written to it may be lost."));
}

int FatVolume::open(std::string const& path, int flags, mode_t mode, int& opened)
{
    VolumeEntry const existing = find(parent_of(path), fat_last_name_of(path));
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
    std::string const on_disk = join(parent_of(path), exists ? existing.name : fat_last_name_of(path));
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
        std::string const name = fat_last_name_of(on_disk);
        DWORD const attributes = FILE_ATTRIBUTE_ARCHIVE | (read_only ? FILE_ATTRIBUTE_READONLY : 0);
        m_folders.claimed(on_disk, { fat_entry(name, false, 0, attributes, m_image.seen()), short_name_case(name) });
        m_contents.keep(on_disk, {});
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
        m_folders.removed(found->second.path);
        m_contents.forget(found->second.path);
    }
    m_open.erase(fd);
    sys_calls().close(fd);
    return result;
}

void FatVolume::renamed_within(std::string const& from, std::string const& to)
{
    switch (m_folders.renamed(from, to)) {
    case FolderCache::Rename::Renamed:
        m_contents.moved(from, to);
        break;
    case FolderCache::Rename::CannotTell:
        // What the entry is called now cannot be told: the folder is asked
        // again when it is needed.
        changed({ parent_of(from) });
        break;
    case FolderCache::Rename::FolderNotKept:
        break;
    }
}

int FatVolume::rename(std::string const& from, std::string const& to)
{
    if (int const error_number = writable())
        return error_number;
    if (parent_of(from) != parent_of(to)) {
        int const result = change(m_image.programs().move(from, to), { parent_of(from), parent_of(to), from });
        return result != 0 ? flushed(result) : 0;
    }
    VolumeEntry const source = find(parent_of(from), fat_last_name_of(from));
    if (source.error_number != 0)
        return fail_with(source.error_number);
    bool const folder = S_ISDIR(source.info.st_mode);
    if (same_name(fat_last_name_of(from), fat_last_name_of(to))) {
        // A folder cannot be written afresh and keeps its spelling.
        if (folder)
            return fail_with(EACCES);
        return respell(from, to, source);
    }
    // A file put over another file in its folder keeps that one's name as
    // it is on disk and its hidden and system attributes.
    if (!folder) {
        if (VolumeEntry const replaced = find(parent_of(to), fat_last_name_of(to));
            replaced.error_number == 0 && !S_ISDIR(replaced.info.st_mode))
            return rename_over(from, join(parent_of(to), replaced.name), replaced.attributes);
    }
    int const result = change(m_image.programs().rename_within(from, to),
        folder ? std::vector<std::string> { from } : std::vector<std::string> {});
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

int FatVolume::unlink(std::string const& path)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change(m_image.programs().remove_file(path));
    if (result != 0)
        changed({ parent_of(path) });
    else
        m_folders.removed(path);
    m_contents.forget(path);
    return flushed(result);
}

int FatVolume::mkdir(std::string const& path)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change(m_image.programs().make_folder(path));
    if (result != 0) {
        changed({ parent_of(path) });
        return flushed(result);
    }
    std::string const name = fat_last_name_of(path);
    m_folders.made_folder(path, { fat_entry(name, true, 0, 0, m_image.seen()), short_name_case(name) });
    return flushed(0);
}

int FatVolume::rmdir(std::string const& path)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change(m_image.programs().remove_folder(path), { path });
    if (result != 0)
        changed({ parent_of(path) });
    else
        m_folders.removed(path);
    return flushed(result);
}

int FatVolume::set_read_only(std::string const& path, struct stat const& /*info*/, bool read_only)
{
    if (int const error_number = writable())
        return error_number;
    int const result = change(m_image.programs().set_read_only(path, read_only));
    if (result != 0 || !m_folders.set_read_only(path, read_only)) {
        changed({ parent_of(path) });
        return flushed(result);
    }
    return flushed(0);
}

int FatVolume::read_all(std::string const& path, std::string& bytes)
{
    if (!look_at_image())
        return fail_with(ENOMEDIUM);
    return read_file(path, bytes);
}

int FatVolume::read_file(std::string const& path, std::string& bytes)
{
    if (std::string const* kept = m_contents.find(path)) {
        bytes = *kept;
        return 0;
    }
    FileDescriptor const copied(memory_file());
    if (!copied.valid())
        return errno;
    if (int const error_number = m_image.programs().copy_out(path, copied.get()))
        return fail_with(error_number);
    // A read that fails is no end of the file: nothing is kept or given.
    std::string read;
    if (int const error_number = read_from_start(copied.get(), read))
        return fail_with(error_number);
    bytes = std::move(read);
    m_contents.keep(path, bytes);
    return 0;
}

std::string FatVolume::problem() const
{
    return refusal_message(m_image.path(), m_image.layout().refusal);
}

std::string FatVolume::label()
{
    std::string text = m_image.layout().label;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return code_page_from_utf8(text);
}

DWORD FatVolume::serial_number()
{
    return m_image.layout().serial_number;
}

std::string FatVolume::file_system_name()
{
    return m_image.layout().version == "FAT32" ? "FAT32" : "FAT";
}

}
