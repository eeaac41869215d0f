// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the host folder as a volume.
#include "platform/win32/volumes/host/HostVolume.h"

#include "platform/win32/rules/CodePage.h"
#include "platform/win32/rules/FileAttributes.h"
#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/VolumeFailure.h"
#include "platform/win32/volumes/host/CopyIntoPlace.h"
#include "platform/win32/volumes/host/FolderListing.h"
#include "platform/win32/volumes/host/HostLookup.h"

#include <array>
#include <cerrno>
#include <sys/mman.h>
#include <cstring>
#include <fcntl.h>
#include <sys/vfs.h>

namespace win32 {

namespace {

// A change the host refused, in words: the folder's file system is mounted
// read-only, or the user may not change it. Any other errno passes as it is.
int refused(int error_number, std::string const& path)
{
    if (error_number == EROFS)
        return refuse_with(EROFS, path
                + " is on a file system mounted read-only, so nothing was changed there. Mount it writable, or point the drive at a folder you may write, then try again.");
    if (error_number == EACCES || error_number == EPERM)
        return refuse_with(error_number, "Quorvane may not change " + path + " (" + std::strerror(error_number)
                + "), so nothing was changed there. Give your user the right to write that folder and file, or run Quorvane as a user who may, then try again.");
    return error_number;
}


// The kind of drive a host file system makes, by its statfs magic number.
UINT drive_type_of_file_system(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x9660: // iso9660
    case 0x15013346: // udf
        return DRIVE_CDROM;
    case 0x6969: // nfs
    case 0x517B: // smb
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb2
    case 0x01021997: // 9p
    case 0x65735546: // fuse
    case 0x786F4256: // vboxsf
    case 0x5346414F: // afs
    case 0x00C36400: // ceph
        return DRIVE_REMOTE;
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
        return DRIVE_RAMDISK;
    default:
        return DRIVE_FIXED;
    }
}

}

HostVolume::HostVolume(std::string root)
    : m_root(std::move(root))
{
}

HostVolume::HostVolume(std::string root, struct stat const& root_info_now)
    : m_root(std::move(root))
    , m_root_info_now(root_info_now)
{
}

int HostVolume::root_info(struct stat& info)
{
    m_problem.clear();
    if (m_root_info_now) {
        info = *m_root_info_now;
        m_root_info_now.reset();
    } else if (sys_calls().stat(m_root.c_str(), &info) != 0) {
        int const error_number = errno;
        // The drive map names a folder or a disk image that is not there
        // (moved, renamed, on a disk not mounted), or cannot be looked at.
        m_problem = "The drive's folder or disk image " + m_root + " cannot be found ("
            + std::strerror(error_number)
            + "). Put it back where the drive's link in the drive map points, or point the link at where it is now.";
        return ENOMEDIUM;
    }
    if (!S_ISDIR(info.st_mode)) {
        m_problem = "The drive's link in the drive map points at " + m_root + ", which is neither a folder nor a disk image.";
        return ENOMEDIUM;
    }
    return 0;
}

std::string HostVolume::join(std::string const& folder, std::string const& name) const
{
    return join_host_path(folder, name);
}

std::string HostVolume::parent_of(std::string const& path) const
{
    std::size_t const slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

VolumeEntry HostVolume::find(std::string const& folder, std::string const& name)
{
    VolumeEntry entry = find_in_folder(folder, name);
    if (entry.error_number == 0)
        entry.attributes = attributes_of(entry.info, entry.name);
    return entry;
}

VolumeEntry HostVolume::find(std::string const& folder, struct stat const& folder_info, std::string const& name)
{
    VolumeEntry entry = find_in_folder(folder, name, &folder_info);
    if (entry.error_number == 0)
        entry.attributes = attributes_of(entry.info, entry.name);
    return entry;
}

VolumeEntry HostVolume::find_as_spelled(std::string const& folder, std::string const& name)
{
    VolumeEntry entry = find_spelled_in_folder(folder, name);
    if (entry.error_number == 0)
        entry.attributes = attributes_of(entry.info, entry.name);
    return entry;
}

int HostVolume::list(std::string const& folder, std::vector<VolumeEntry>& entries)
{
    return list(folder, [](std::string_view) { return true; }, false, entries);
}

int HostVolume::list(std::string const& folder, std::function<bool(std::string_view)> const& wanted, bool folders_only,
    std::vector<VolumeEntry>& entries)
{
    // An entry that cannot be looked at but is there fails the listing:
    // what it lacks would read as not there.
    return read_host_folder(folder, [&](int dir_fd, dirent const& listed) {
        char const* const name = listed.d_name;
        // The folder's own listing tells most entries' kind; a link, or a
        // file system that does not say, needs a look.
        bool const surely_not_a_folder
            = listed.d_type != DT_UNKNOWN && listed.d_type != DT_DIR && listed.d_type != DT_LNK;
        if ((folders_only && surely_not_a_folder) || !wanted(name))
            return 0;
        VolumeEntry entry;
        entry.name = name;
        // An entry that went away while the folder was read is left out.
        if (sys_calls().fstatat(dir_fd, name, &entry.info, 0) != 0
            && sys_calls().fstatat(dir_fd, name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : errno;
        entry.attributes = attributes_of(entry.info, entry.name);
        entries.push_back(std::move(entry));
        return 0;
    });
}

int HostVolume::list_names(std::string const& folder, std::shared_ptr<FolderNames const>& names)
{
    return list_host_folder_names(folder, names);
}

int HostVolume::open(std::string const& path, int flags, mode_t mode, int& fd)
{
    fd = sys_calls().open(path.c_str(), flags, mode);
    if (fd >= 0)
        return 0;
    bool const changes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
    return changes ? refused(errno, path) : errno;
}

int HostVolume::flush(int fd, bool /*written*/)
{
    return sys_calls().fsync(fd) == 0 ? 0 : errno;
}

int HostVolume::close(int fd, bool /*written*/)
{
    return sys_calls().close(fd) == 0 ? 0 : errno;
}

int HostVolume::map(int fd, std::size_t length, void*& view)
{
    void* const mapped = sys_calls().mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return errno;
    view = mapped;
    return 0;
}

int HostVolume::set_read_only(std::string const& path, struct stat const& info, bool read_only)
{
    // Read-only on Windows is no write permission for anyone here; made
    // writable again, the owner may write.
    mode_t mode = info.st_mode & 07777;
    if (read_only)
        mode &= static_cast<mode_t>(~0222);
    else
        mode |= S_IWUSR;
    return sys_calls().chmod(path.c_str(), mode) == 0 ? 0 : refused(errno, path);
}

int HostVolume::flush_folder(std::string const& path)
{
    FileDescriptor const folder(sys_calls().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!folder.valid())
        return errno;
    return sys_calls().fsync(folder.get()) == 0 ? 0 : errno;
}

int HostVolume::rename(std::string const& from, std::string const& to)
{
    // A file put over a link to a file replaces the file the link leads to,
    // and the link stays; that file may lie on another file system, where
    // the file is copied in whole and then removed here.
    std::string const target = file_behind_link(to);
    if (sys_calls().rename(from.c_str(), target.c_str()) == 0)
        return 0;
    int const error_number = errno;
    struct stat source {};
    if (error_number != EXDEV || target == to || sys_calls().stat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode))
        return refused(error_number, from);
    if (int const copied = copy_into_place(from, source.st_mode, target))
        return refused(copied, target);
    return sys_calls().unlink(from.c_str()) == 0 ? 0 : refused(errno, from);
}

int HostVolume::unlink(std::string const& path)
{
    return sys_calls().unlink(path.c_str()) == 0 ? 0 : refused(errno, path);
}

int HostVolume::mkdir(std::string const& path)
{
    return sys_calls().mkdir(path.c_str(), 0777) == 0 ? 0 : refused(errno, path);
}

int HostVolume::rmdir(std::string const& path)
{
    return sys_calls().rmdir(path.c_str()) == 0 ? 0 : refused(errno, path);
}

int HostVolume::read_all(std::string const& path, std::string& bytes)
{
    return read_whole_file(path, bytes);
}

int HostVolume::copy_within(std::string const& source, mode_t source_mode, std::string const& target)
{
    return refused(copy_into_place(source, source_mode, target), target);
}

int HostVolume::write_into_place(std::string const& path, std::string const& bytes, bool read_only)
{
    return refused(win32::write_into_place(bytes, read_only ? 0444 : 0666, path), path);
}

UINT HostVolume::drive_type()
{
    struct statfs info {};
    if (sys_calls().statfs(m_root.c_str(), &info) != 0)
        return DRIVE_UNKNOWN;
    return drive_type_of_file_system(static_cast<long>(info.f_type));
}

// The first line of the ".windows-label" file in the root, found without
// regard to case, as Wine keeps a drive's label; empty without one.
std::string HostVolume::label()
{
    VolumeEntry const entry = find_in_folder(m_root, ".windows-label");
    if (entry.error_number != 0 || !S_ISREG(entry.info.st_mode))
        return {};
    std::string const path = join_host_path(m_root, entry.name);
    FileDescriptor const file(sys_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0));
    if (!file.valid())
        return {};
    // Only the first line is wanted: the rest, however long, is not read.
    std::string text;
    read_to_end(file.get(), [&text](char const* piece, std::size_t size) {
        text.append(piece, size);
        return text.find('\n') != std::string::npos || text.size() > 4096 ? read_enough : 0;
    });
    text = text.substr(0, text.find_first_of("\r\n"));
    return code_page_from_utf8(text);
}

// The host file system's device number stands in for the serial number a
// formatted disk carries: the same for every drive on one file system.
DWORD HostVolume::serial_number()
{
    struct stat info {};
    if (sys_calls().stat(m_root.c_str(), &info) != 0)
        return 0;
    return static_cast<DWORD>(info.st_dev ^ (info.st_dev >> 32));
}

std::string HostVolume::file_system_name()
{
    return drive_type() == DRIVE_CDROM ? "CDFS" : "NTFS";
}

}
