// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/volumes/VolumeRegistry.h"

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/ImageRefusal.h"
#include "platform/win32/volumes/UnreadableImage.h"
#include "platform/win32/volumes/fat/FatVolume.h"
#include "platform/win32/volumes/host/HostVolume.h"
#include "platform/win32/volumes/qemu/QemuImage.h"
#include "platform/win32/volumes/qemu/RuntimeFolder.h"

#include <fcntl.h>
#include <map>

namespace win32 {

namespace {

// A kind of volume an image file can hold. `take` looks at the image at
// `path`, open read-only on `image` with the information `info`, and gives
// its volume, which then owns the descriptor; or null, leaving the
// descriptor, with what it found in `refusal`.
// A kind whose file `grows` changes its size as it is written (a container
// allocates as it goes), which its volume follows itself.
struct ImageKind {
    char const* name;
    std::shared_ptr<Volume> (*take)(
        std::string const& path, FileDescriptor& image, struct stat const& info, ImageRefusal& refusal);
    bool grows;
};

// The kinds in the order they are tried.
ImageKind const image_kinds[] = {
    { "FAT file system on a raw disk, a partition or a fixed VHD", take_fat_image, false },
    { "FAT file system in a container QEMU reads (qcow2, qcow, dynamic VHD, VHDX, VDI, VMDK, QED, Parallels)", take_qemu_image, true },
};

std::shared_ptr<Volume> probe_image_file(std::string const& path, struct stat const& info, bool& taken, bool& grows)
{
    taken = true;
    FileDescriptor image(sys_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
    ImageRefusal refusal { ImageRefusal::Reason::Unreadable };
    if (image.valid()) {
        for (ImageKind const& kind : image_kinds) {
            if (auto volume = kind.take(path, image, info, refusal)) {
                grows = kind.grows;
                return volume;
            }
        }
    }
    taken = false;
    grows = false;
    return std::make_shared<UnreadableImage>(path, refusal_message(path, refusal));
}

struct ProbedImage {
    struct stat seen {};
    std::shared_ptr<Volume> volume;
    bool taken = false;
    bool grows = false;
};

bool same_times(struct stat const& a, struct stat const& b)
{
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A volume that took the image keeps it open and watches it change itself;
// a file no kind took is looked at again once it changes at all, since
// nothing holds it open and its inode may come back as another file's.
bool needs_probe(ProbedImage const& image, struct stat const& now)
{
    if (!image.volume || image.seen.st_dev != now.st_dev || image.seen.st_ino != now.st_ino
        || (image.seen.st_size != now.st_size && !image.grows))
        return true;
    return !image.taken && !same_times(image.seen, now);
}

}

std::shared_ptr<Volume> volume_at(std::string const& root)
{
    struct stat info {};
    bool const found = sys_calls().stat(root.c_str(), &info) == 0;
    // A folder's volume is asked for its root's information first thing:
    // what was just taken here answers that.
    if (!found)
        return std::make_shared<HostVolume>(root);
    if (!S_ISREG(info.st_mode))
        return std::make_shared<HostVolume>(root, info);
    // One volume for each image, whichever drives name it, so that what it
    // knows of the image is kept between calls.
    static std::map<std::string, ProbedImage> images;
    ProbedImage& image = images[root];
    if (needs_probe(image, info)) {
        image.seen = info;
        image.volume = probe_image_file(root, info, image.taken, image.grows);
    }
    return image.volume;
}

void let_images_go()
{
    let_image_views_go();
}

void end_images()
{
    let_image_views_go();
    leave_runtime_folder();
}

}
