// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the disk image file under a FAT drive, as the volume last saw
// it: where the file system lies in it (FatProbe.h), whether another
// program changed it since, whether it may be written now, and its flush
// to the disk.
//
// A file changed since the last look is taken for another program's
// change, and what was known of it goes, and its file system is
// recognised anew (another disk may have been copied over it). The volume's own changes are taken as seen
// (take_own_change), so that they are not taken for another program's.
#pragma once

#include "platform/win32/volumes/blocks/ImageView.h"
#include "platform/win32/volumes/fat/FatProbe.h"
#include "platform/win32/volumes/fat/MtoolsCalls.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace win32 {

class FatImage {
public:
    // The image at `path`, open read-only on `fd` (which it then owns) and
    // seen as `seen`, whose drive `layout` tells. With a `view`, the disk is
    // read and written through it instead of the file (a container image:
    // blocks/ImageView.h).
    FatImage(std::string path, int fd, struct stat const& seen, FatLayout layout, std::shared_ptr<ImageView> view);
    ~FatImage();
    FatImage(FatImage const&) = delete;
    FatImage& operator=(FatImage const&) = delete;

    // Looks at the image file again: true when the drive can be used.
    // `changed` is set when what is known of the drive's folders and files
    // no longer holds (another program changed the file, or the look failed).
    bool look(bool& changed);
    // After a look that found the drive usable: 0 when the image may be
    // written now; else ETXTBSY (in use by another program), EROFS or what
    // the view says, with a sentence for the user (VolumeFailure.h).
    int writable();
    // The image file as it is after a change of the volume's own, taken as
    // seen when it is still the same file of the same size.
    void take_own_change();
    // Writes the image file through to its disk: 0, or the errno.
    int write_through();

    bool is_open() const { return m_fd >= 0; }
    MtoolsCalls programs() const { return MtoolsCalls({ disk_fd(), m_layout.offset }); }
    struct stat const& seen() const { return m_seen; }
    // The layout, as recognised and checked; usable() or why not.
    FatLayout const& layout() const { return m_layout; }
    // Whether the last look failed for a reason of the moment, so that the
    // next use looks at the image afresh.
    bool looks_again() const { return m_look_again; }
    std::string const& path() const { return m_path; }
    // "The disk image PATH", to begin a sentence for the user.
    std::string name_for_messages() const;

private:
    // A raw image cut short has no partition table to tell; the file
    // system's own size, as mtools reads it, does.
    void check_length_holds_the_file_system();
    // What the disk is read and written through: the view's, else the file.
    int disk_fd() const { return m_view ? m_view->fd() : m_fd; }
    // The image file's information now, as the view gives it when there is one.
    int look_at_file(struct stat& now) const;

    std::string m_path;
    int m_fd = -1;
    struct stat m_seen {};
    FatLayout m_layout;
    // The last look at the image failed for a reason of the moment.
    bool m_look_again = false;
    std::shared_ptr<ImageView> m_view;
};

}
