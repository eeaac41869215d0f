// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the view of a container image and its FAT volume.
#include "platform/win32/volumes/qemu/QemuImage.h"

#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/blocks/BlockSource.h"
#include "platform/win32/volumes/blocks/ImageLock.h"
#include "platform/win32/volumes/blocks/ImageView.h"
#include "platform/win32/volumes/fat/FatProbe.h"
#include "platform/win32/volumes/fat/FatVolume.h"
#include "platform/win32/volumes/qemu/QemuExport.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace win32 {

namespace {

bool same_file_unchanged(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// What QEMU said when it did not open an image, for the user: a backing
// file that cannot be read is named as such.
ImageRefusal refusal_of_failed_open(std::string const& what, std::string const& said)
{
    constexpr char const backing[] = "Could not open backing file: Could not open '";
    if (std::size_t const at = said.find(backing); at != std::string::npos) {
        std::size_t const start = at + sizeof backing - 1;
        std::size_t const end = said.find("': ", start);
        if (end != std::string::npos) {
            ImageRefusal refusal { ImageRefusal::Reason::MissingBackingFile, what };
            refusal.detail = said.substr(start, end - start);
            refusal.cause = said.substr(end + 3);
            return refusal;
        }
    }
    ImageRefusal refusal { ImageRefusal::Reason::QemuCannotOpen, what };
    refusal.detail = said;
    return refusal;
}

class QemuView final : public ImageView {
public:
    QemuView(std::string path, std::string driver, std::string what, bool written_once)
        : m_path(std::move(path))
        , m_driver(std::move(driver))
        , m_what(std::move(what))
        , m_written_once(written_once)
    {
    }

    // Starts the view, writable when the image may be written now, else
    // read-only: nothing, or the refusal of the image.
    ImageRefusal start_view()
    {
        std::string said;
        if (!m_written_once && sys_calls().access(m_path.c_str(), W_OK) == 0 && !holder()
            && start(true, said) == 0)
            return {};
        if (start(false, said) != 0)
            return refusal_of_failed_open(m_what, said);
        return {};
    }

    std::uint64_t size() const { return m_export.size(); }

    int fd() override
    {
        if (!m_export.running()) {
            std::string said;
            start(false, said);
        }
        return m_export.fd();
    }

    int look(struct stat& now) override
    {
        if (sys_calls().stat(m_path.c_str(), &now) != 0)
            return errno;
        // While it reads only, a change is another program's, and what the
        // daemon keeps of the image may be out of date. While it writes, the
        // file changes by the daemon's writes too; another program's change
        // shows as another file in its place (mv) or as an open of it since
        // the last look (cp over it), and the daemon then starts afresh.
        if (m_export.running() && !same_file_unchanged(now, m_seen)) {
            bool const another_program = !m_export.writable() || now.st_dev != m_seen.st_dev
                || now.st_ino != m_seen.st_ino || opened_since_last_look();
            if (another_program)
                m_export.stop();
            else
                m_seen = now;
        }
        if (!m_export.running()) {
            std::string said;
            if (int const error_number = start(false, said))
                return error_number;
            now = m_seen;
        }
        now.st_size = static_cast<off_t>(m_export.size());
        return 0;
    }

    int begin_write(std::optional<ImageUser>& user, std::string& notice) override
    {
        if (m_written_once) {
            notice = "The disk image " + m_path + " is " + m_what
                + ", which is written once from start to end and never changed in place, so Quorvane shows it but writes nothing to it. To change it, convert it first, for example with \"qemu-img convert -f vmdk -O vmdk "
                + base_name() + " " + base_name() + "-sparse.vmdk\", and point the drive at the new file.";
            return EROFS;
        }
        if (m_export.writable()) {
            // QEMU's lock keeps other programs of QEMU's out; one that takes
            // no lock is looked for, once someone has opened the image since
            // the last look.
            if (opened_since_last_look()) {
                user = m_image.valid() ? image_user_besides(m_image.get(), m_export.pid()) : std::nullopt;
                // The look opens the image itself.
                opened_since_last_look();
                if (user)
                    return ETXTBSY;
            }
            return 0;
        }
        // Read-only, the daemon holds no lock another program would meet:
        // with it gone, whoever else holds the image shows as such.
        m_export.stop();
        user = holder();
        if (user)
            return ETXTBSY;
        std::string said;
        if (start(true, said) == 0)
            return 0;
        if (said.find("lock") != std::string::npos) {
            // Taken in the meantime, by a program of QEMU's.
            user = holder();
            if (!user)
                user = ImageUser { 0, {}, "holds a lock on it" };
            return ETXTBSY;
        }
        notice = "QEMU cannot open the disk image " + m_path + " for writing, so nothing was changed on it: " + said;
        return EIO;
    }

    int end_write() override
    {
        if (!m_export.writable())
            return 0;
        // Through the view, QEMU writes out what it keeps of the image.
        return sys_calls().fsync(m_export.fd()) == 0 ? 0 : errno;
    }

private:
    int start(bool writable, std::string& said)
    {
        struct stat before {};
        sys_calls().stat(m_path.c_str(), &before);
        // Watched from the start on: whoever opens the image after the
        // in-use check made before this start is looked for at the next
        // write. The daemon's own opens are no one else's.
        if (writable)
            watch_opens();
        int const error_number = m_export.start(m_path, m_driver, writable, said);
        if (writable && error_number == 0)
            opened_since_last_look();
        m_seen = before;
        return error_number;
    }

    std::string base_name() const { return m_path.substr(m_path.rfind('/') + 1); }

    // Whether the image file was opened since the last call, by anyone:
    // the kernel tells the watch set up when the daemon opened it
    // writable. True when that cannot be known.
    bool opened_since_last_look()
    {
        if (!m_opens.valid())
            return true;
        bool opened = false;
        char events[4096];
        for (;;) {
            ssize_t const got = sys_calls().read(m_opens.get(), events, sizeof events);
            if (got > 0) {
                opened = true;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // Nothing more to read; a watch that fails is no watch.
            if (got == 0 || errno != EAGAIN) {
                m_opens.close();
                return true;
            }
            return opened;
        }
    }

    void watch_opens()
    {
        m_opens = FileDescriptor(sys_calls().inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (m_opens.valid() && sys_calls().inotify_add_watch(m_opens.get(), m_path.c_str(), IN_OPEN) < 0)
            m_opens.close();
    }

    // Who else holds the image, asked while no daemon of this program's
    // has it.
    std::optional<ImageUser> holder()
    {
        if (!m_image.valid())
            m_image = FileDescriptor(sys_calls().open(m_path.c_str(), O_RDONLY | O_CLOEXEC, 0));
        return m_image.valid() ? image_user(m_image.get()) : std::nullopt;
    }

    std::string m_path;
    std::string m_driver;
    std::string m_what;
    bool m_written_once = false;
    QemuExport m_export;
    // The image file itself, read-only, for the in-use check.
    FileDescriptor m_image;
    // The opens of the image file since the last look, while writable.
    FileDescriptor m_opens;
    struct stat m_seen {};
};

}

std::shared_ptr<Volume> take_qemu_image(
    std::string const& path, FileDescriptor& image, struct stat const& info, ImageRefusal& refusal)
{
    BlockSourceProbe const probe = probe_block_source(image.get(), static_cast<std::uint64_t>(info.st_size));
    if (probe.refusal.reason != ImageRefusal::Reason::Container)
        return nullptr;
    if (std::string const why = fuse_unusable(); !why.empty()) {
        refusal = probe.refusal;
        refusal.detail = why;
        return nullptr;
    }
    auto view = std::make_shared<QemuView>(path, probe.refusal.format, probe.refusal.what, probe.written_once);
    if (ImageRefusal const failed = view->start_view(); failed.reason != ImageRefusal::Reason::None) {
        refusal = failed;
        return nullptr;
    }
    FatLayout layout = probe_fat_image(view->fd(), view->size());
    if (!layout.usable()) {
        refusal = layout.refusal;
        return nullptr;
    }
    struct stat seen {};
    if (view->look(seen) != 0) {
        refusal = { ImageRefusal::Reason::Unreadable };
        return nullptr;
    }
    auto volume = std::make_shared<FatVolume>(path, image.release(), seen, std::move(layout), view);
    if (!volume->layout().usable()) {
        refusal = volume->layout().refusal;
        return nullptr;
    }
    return volume;
}

}
