// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the view of a container image and its FAT volume.
#include "platform/win32/volumes/qemu/QemuImage.h"

#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/VolumeFailure.h"
#include "platform/win32/volumes/blocks/BlockSource.h"
#include "platform/win32/volumes/blocks/ImageLock.h"
#include "platform/win32/volumes/blocks/ImageView.h"
#include "platform/win32/volumes/fat/FatProbe.h"
#include "platform/win32/volumes/fat/FatVolume.h"
#include "platform/win32/volumes/qemu/QemuExport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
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
ImageRefusal refusal_of_failed_open(std::string const& what, std::string const& format, std::string const& said)
{
    // QEMU asks for the secret of an encrypted image's key.
    if (said.find("encrypt.key-secret") != std::string::npos)
        return { ImageRefusal::Reason::Encrypted, what, format };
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

class QemuView;

// The views of this run, for letting every image go at once. Never
// destroyed: a view kept by the registry of volumes ends after the other
// statics of the program, and leaves the list then.
std::vector<QemuView*>& views()
{
    static auto* const all = new std::vector<QemuView*>;
    return *all;
}

class QemuView final : public ImageView {
public:
    QemuView(std::string path, std::string driver, std::string what, bool written_once)
        : m_path(std::move(path))
        , m_driver(std::move(driver))
        , m_what(std::move(what))
        , m_written_once(written_once)
    {
        views().push_back(this);
    }

    ~QemuView() override { std::erase(views(), this); }

    // Starts the view read-only, for the reads that recognise the drive:
    // nothing, or the refusal of the image.
    ImageRefusal start_view()
    {
        std::string said;
        if (start(false, said) != 0)
            return refusal_of_failed_open(m_what, m_driver, said);
        return {};
    }

    std::uint64_t size() const { return m_size; }

    int fd() override
    {
        // A daemon that is gone (stopped when the last piece of work was
        // done, or killed) is started again for this one, read-only.
        if (!m_export.alive()) {
            std::string said;
            // The descriptor is then not valid, and the call that needs it
            // fails with EIO: the sentence goes with that errno.
            if (start(false, said) != 0)
                refuse_with(EIO, "QEMU cannot open the disk image " + m_path + ", so it cannot be read: " + said);
        }
        return m_export.fd();
    }

    int look(struct stat& now) override
    {
        if (sys_calls().stat(m_path.c_str(), &now) != 0)
            return errno;
        if (m_export.writable() && m_export.alive(true)) {
            // While it writes, every change is this program's.
            m_seen = now;
            m_shown = now;
            now.st_size = static_cast<off_t>(m_size);
            return 0;
        }
        if (m_size != 0 && same_file_unchanged(now, m_seen)) {
            // The image is as the view last read or wrote it: what it knew
            // of it holds, with or without a daemon.
            now = m_shown;
            now.st_size = static_cast<off_t>(m_size);
            return 0;
        }
        // Changed by another program: what the daemon keeps of the image,
        // and what was read before, may be out of date.
        std::string said;
        if (int const error_number = start(false, said))
            return refuse_with(error_number, "QEMU cannot open the disk image " + m_path + ", so it cannot be read: " + said);
        now = m_seen;
        now.st_size = static_cast<off_t>(m_size);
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
        if (m_export.writable() && m_export.alive(true)) {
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
        // The image is opened writable for this change alone. With no
        // daemon of this program's on it, whoever else holds the image
        // shows as such.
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

    // Stops the daemon: QEMU closes the image, and a writable one lets its
    // write lock go. What it writes as it closes is this program's change
    // still, not another program's.
    void let_go()
    {
        if (!m_export.running())
            return;
        bool const wrote = m_export.writable();
        struct stat before {};
        bool const looked = wrote && sys_calls().stat(m_path.c_str(), &before) == 0;
        m_export.stop();
        m_opens.close();
        struct stat after {};
        if (looked && same_file_unchanged(before, m_seen) && sys_calls().stat(m_path.c_str(), &after) == 0)
            m_seen = after;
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
        if (error_number != 0)
            return error_number;
        if (writable)
            opened_since_last_look();
        m_seen = before;
        m_shown = before;
        m_size = m_export.size();
        return 0;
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
        if (m_image.valid())
            return image_user(m_image.get());
        // An image that cannot be opened to look is not one that nobody
        // holds: the check could not be made, so nothing is written.
        ImageUser unknown;
        unknown.cannot_tell = true;
        unknown.look_failed = std::string("it could not be opened to look (") + std::strerror(errno) + ")";
        return unknown;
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
    // The image file as the view last read or wrote it, what look() gave
    // for it then, and the raw disk's size.
    struct stat m_seen {};
    struct stat m_shown {};
    std::uint64_t m_size = 0;
};

}

void let_image_views_go()
{
    for (QemuView* view : views())
        view->let_go();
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
