// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the disk image file under a FAT drive.
#include "platform/win32/volumes/fat/FatImage.h"

#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/VolumeFailure.h"
#include "platform/win32/volumes/blocks/ImageLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace win32 {

namespace {

// The name of the user who owns a file, or its number when it has none.
std::string owner_of(struct stat const& info)
{
    if (passwd const* user = getpwuid(info.st_uid); user != nullptr && user->pw_name != nullptr)
        return user->pw_name;
    return "user " + std::to_string(info.st_uid);
}

bool same_look(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}

FatImage::FatImage(std::string path, int fd, struct stat const& seen, FatLayout layout, std::shared_ptr<ImageView> view)
    : m_path(std::move(path))
    , m_fd(fd)
    , m_seen(seen)
    , m_layout(std::move(layout))
    , m_view(std::move(view))
{
    if (m_layout.usable() && m_layout.offset == 0)
        check_length_holds_the_file_system();
}

FatImage::~FatImage()
{
    if (m_fd >= 0)
        sys_calls().close(m_fd);
}

std::string FatImage::name_for_messages() const
{
    return "The disk image " + m_path;
}

int FatImage::look_at_file(struct stat& now) const
{
    if (m_view)
        return m_view->look(now);
    return sys_calls().stat(m_path.c_str(), &now) == 0 ? 0 : errno;
}

bool FatImage::look(bool& changed)
{
    struct stat now {};
    if (look_at_file(now) != 0 || !S_ISREG(now.st_mode)) {
        m_layout = {};
        m_layout.refusal.reason = ImageRefusal::Reason::Unreadable;
        changed = true;
        // A look that failed says nothing of the image: the next one
        // recognises it afresh.
        m_look_again = true;
        return false;
    }
    bool const same_file = m_fd >= 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino;
    if (same_file && same_look(now, m_seen) && !m_look_again)
        return m_layout.usable();
    changed = true;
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
    // Any change of another program's is recognised anew, a file of the
    // same size copied over this one included: its boot sector may be
    // another disk's, with another serial number. It costs a few sectors.
    m_layout = probe_fat_image(disk_fd(), static_cast<std::uint64_t>(now.st_size));
    if (m_layout.usable() && m_layout.offset == 0)
        check_length_holds_the_file_system();
    // An image not recognised, perhaps for a read that failed once, is
    // looked at again the next time.
    if (!m_layout.usable())
        m_seen = {};
    return m_layout.usable();
}

// A partition's length is checked against its table when the image is
// recognised; a raw image's, against the file system's own size.
void FatImage::check_length_holds_the_file_system()
{
    std::optional<std::uint64_t> needed;
    MtoolsRun const info = programs().file_system_size(needed);
    // A program that could not be started, or whose answer cannot be read,
    // says nothing of the image: it is asked again at the next look.
    if (info.status < 0)
        m_look_again = true;
    if (!info.ok()) {
        m_layout.refusal = { ImageRefusal::Reason::FatUnreadable, first_error_line(info) };
        return;
    }
    if (needed && *needed > m_layout.length) {
        m_layout.refusal.reason = ImageRefusal::Reason::CutShortByFileSystem;
        m_layout.refusal.needed = *needed;
        m_layout.refusal.held = m_layout.length;
    }
}

int FatImage::writable()
{
    if (sys_calls().access(m_path.c_str(), W_OK) != 0) {
        int const error_number = errno;
        if (error_number == EACCES || error_number == EPERM)
            return refuse_with(EROFS, name_for_messages()
                    + " may not be written by you, so nothing was changed on it. Make the image file writable for you, or run Quorvane as a user who may write it, then try again.");
        if (error_number == EROFS)
            return refuse_with(EROFS, name_for_messages()
                    + " is on a file system mounted read-only, so nothing was changed on it. Mount it writable, or copy the image where you may write and point the drive at the copy, then try again.");
        // A look that failed tells neither: the write is refused for it.
        return refuse_with(EIO, name_for_messages() + " could not be checked for writing (" + std::strerror(error_number)
                + "), so nothing was changed on it. Try again; if this keeps happening, check the disk the image is on.");
    }
    std::optional<ImageUser> user;
    if (m_view) {
        std::string notice;
        if (int const error_number = m_view->begin_write(user, notice); error_number != 0 && !user)
            return refuse_with(error_number, notice);
    } else {
        user = image_user(m_fd);
    }
    if (user && user->cannot_tell && !user->look_failed.empty()) {
        return refuse_with(ETXTBSY, name_for_messages() + " may be in use, and Quorvane could not check: "
            + user->look_failed
            + ". Writing under a running virtual machine would damage the drive, so nothing was written. Try again; if this keeps happening, shut down any virtual machine that uses the image first.");
    } else if (user && user->cannot_tell) {
        return refuse_with(ETXTBSY, name_for_messages() + " may be in use, and Quorvane cannot tell: it belongs to "
            + owner_of(m_seen)
            + ", and the programs of other users that may have it open are hidden from you. Writing under a running virtual machine would damage the drive, so nothing was written. Run Quorvane as the image's owner, who can tell, or shut the virtual machine down and try again as its owner.");
    } else if (user) {
        std::string who = "another program";
        if (user->pid != 0)
            who += " (" + user->program + ", process " + std::to_string(user->pid) + ")";
        return refuse_with(ETXTBSY, name_for_messages() + " is in use: " + who + " " + user->how
            + ". A virtual machine may be running on it, and writing under it would damage the drive, so nothing was written. Shut the virtual machine down first, then try again.");
    }
    return 0;
}

void FatImage::take_own_change()
{
    struct stat now {};
    if (look_at_file(now) == 0 && now.st_dev == m_seen.st_dev && now.st_ino == m_seen.st_ino
        && now.st_size == m_seen.st_size)
        m_seen = now;
}

int FatImage::write_through()
{
    if (m_view) {
        // Through a view, QEMU writes out what it keeps of the image, which
        // changes the image file again: this change still, not another
        // program's.
        int const error_number = m_view->end_write();
        take_own_change();
        return error_number;
    }
    return sys_calls().fsync(m_fd) != 0 ? (errno != 0 ? errno : EIO) : 0;
}

}
