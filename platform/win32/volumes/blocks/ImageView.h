// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a disk image whose raw disk another program shows.
//
// A raw image or a fixed VHD is read straight from its file. Other
// containers (qcow2, VDI, VMDK, ...) are read through a view of their raw
// disk that a program of QEMU's gives (volumes/qemu/); a file system on
// such an image works on the view as on a raw image, and asks the view
// before and after every write.
#pragma once

#include "platform/win32/volumes/blocks/ImageLock.h"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace win32 {

class ImageView {
public:
    virtual ~ImageView() = default;

    // The descriptor the raw disk is read and written on now, or -1 when
    // the view cannot be had. It may be another one after any call below.
    virtual int fd() = 0;
    // The image file's information now, as stat() gives it but with
    // st_size the raw disk's size: 0 or an errno. A view that finds the
    // file changed by someone else starts afresh, so that nothing it read
    // before is taken for the disk as it is now.
    virtual int look(struct stat& now) = 0;
    // Before a write: 0 when the view may be written now. ETXTBSY when
    // another program holds the image, with `user` saying who; any other
    // errno with `notice`, the sentence for the user.
    virtual int begin_write(std::optional<ImageUser>& user, std::string& notice) = 0;
    // After the call that wrote: what was written reaches the image file
    // and the view lets the image go again. 0 or an errno.
    virtual int end_write() = 0;
};

}
