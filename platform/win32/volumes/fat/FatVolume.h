// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive that is a FAT file system inside a disk image file.
//
// Read and written in place with GNU mtools (Mtools.h), without mounting
// and without root; where the file system lies in the file is found by
// FatProbe.h. Names are compared without regard to case, as FAT does;
// the read-only, hidden, system and archive attributes are FAT's own.
//
// Folder listings are kept until the image changes, so that looking names
// up does not start a program each time; any change to the image file, by
// this layer or by anyone else, drops them.
//
// Before every write the layer makes sure that no other program holds the
// image (ImageLock.h), and writes nothing if one does; after a write the
// image file is flushed to the disk. A file written through a handle goes
// into the image when the handle is flushed or closed, first under a
// temporary name beside it, then renamed over the old one, so that a logo
// is never left half written.
#pragma once

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/volumes/Volume.h"
#include "platform/win32/volumes/blocks/ImageView.h"
#include "platform/win32/volumes/fat/FatProbe.h"
#include "platform/win32/volumes/fat/Mtools.h"

#include <map>
#include <unordered_map>

namespace win32 {

class FatVolume final : public Volume {
public:
    // The volume of the image at `image_path`, open read-only on `fd`
    // (which it then owns) and seen as `seen`, whose drive `layout` tells.
    // With a `view`, the disk is read and written through it instead of the
    // file (a container image: blocks/ImageView.h).
    FatVolume(std::string image_path, int fd, struct stat const& seen, FatLayout layout,
        std::shared_ptr<ImageView> view = nullptr);
    ~FatVolume() override;
    FatVolume(FatVolume const&) = delete;
    FatVolume& operator=(FatVolume const&) = delete;

    int root_info(struct stat& info) override;
    std::string root() const override { return "/"; }
    std::string join(std::string const& folder, std::string const& name) const override;
    std::string parent_of(std::string const& path) const override;
    VolumeEntry find(std::string const& folder, std::string const& name) override;
    int list(std::string const& folder, std::vector<VolumeEntry>& entries) override;
    int open(std::string const& path, int flags, mode_t mode, int& fd) override;
    int flush(int fd, bool written) override;
    int close(int fd, bool written) override;
    int rename(std::string const& from, std::string const& to) override;
    int unlink(std::string const& path) override;
    int mkdir(std::string const& path) override;
    int rmdir(std::string const& path) override;
    int set_read_only(std::string const& path, struct stat const& info, bool read_only) override;
    int read_all(std::string const& path, std::string& bytes) override;
    int copy_within(std::string const& source, mode_t source_mode, std::string const& target) override;
    int write_into_place(std::string const& path, std::string const& bytes, bool read_only) override;
    std::string identity() const override { return "image:" + m_path; }
    UINT drive_type() override { return DRIVE_FIXED; }
    std::string label() override;
    DWORD serial_number() override;
    std::string file_system_name() override;
    std::string problem() const override;

    // The layout, as recognised and checked; usable() or why not.
    FatLayout const& layout() const { return m_layout; }

private:
    struct Listing {
        std::vector<VolumeEntry> entries;
        // The key of each name (name_key), for finding it without regard
        // to case.
        std::unordered_map<std::string, std::size_t> by_key;
    };
    struct OpenImageFile {
        std::string path;
        bool dirty = false;
        bool read_only = false;
    };

    // Looks at the image file again: a file changed since the last look
    // drops the listings, and one of another size or another file is
    // recognised anew. True when the drive can be used.
    bool look_at_image();
    // A raw image cut short has no partition table to tell; the file
    // system's own size, as mtools reads it, does.
    void check_length_holds_the_file_system();
    MtoolsImage image() const { return { m_view ? m_view->fd() : m_fd, m_layout.offset }; }
    // The image file's information now, as the view gives it when there is one.
    int look(struct stat& now) const;
    // 0 when the image may be written now; else ETXTBSY (in use by another
    // program), EROFS or ENOMEDIUM, and a notice for the user.
    int writable();
    // Runs a program that changes the image, whose change reaches the
    // folders `touched` (and what lies below them): 0, or an errno.
    int change(std::vector<std::string> const& arguments, std::vector<std::string> const& touched, int input_fd = -1);
    // After the image was changed: the listings of those folders go, the
    // file is flushed to the disk, and the file as it is now is taken as
    // seen, so that this change is not taken for another program's.
    void changed(std::vector<std::string> const& touched);
    Listing const* listing(std::string const& folder);
    // A free short name in `folder` whose base and extension are in the case
    // of those of `like`, since a rename keeps the case a short name was
    // made with.
    std::string temporary_name(std::string const& folder, std::string const& like);
    // Puts a file of `size` bytes at `path` through a temporary name beside
    // it: the bytes of `content_fd`, or of the file `source` in the image.
    // `bytes`, when known, are the file's, kept for reading it again.
    int put_file(std::string const& path, std::string const& source, int content_fd, std::uint64_t size, bool read_only,
        std::string const* bytes);
    // The listing of a folder, when kept, told of a file put there.
    void note_file(std::string const& path, std::uint64_t size, bool read_only, std::string const* bytes);
    // The whole of a file, from the kept bytes or copied out.
    int read_file(std::string const& path, std::string& bytes);
    void keep_contents(std::string const& path, std::string const& bytes);
    void forget_contents(std::string const& path);
    void forget_everything();
    // Flushes the image file to the disk when a change has not been.
    void flush_image();
    class FlushAfter;
    std::string name_for_messages() const;

    std::string m_path;
    int m_fd = -1;
    struct stat m_seen {};
    FatLayout m_layout;
    std::map<std::string, Listing> m_listings;
    // The bytes of small files read or written lately, by path: the
    // program reads a logo right after it copied it.
    std::map<std::string, std::string> m_contents;
    std::size_t m_contents_size = 0;
    std::map<int, OpenImageFile> m_open;
    bool m_unflushed = false;
    std::shared_ptr<ImageView> m_view;
    // How many calls that write are under way, one inside another.
    int m_writing = 0;
};

// The FAT drive of an image file, for the table of kinds in the volume
// registry: the volume when the image holds a FAT drive that mtools can
// read, else null with what the image holds in `refusal`.
std::shared_ptr<Volume> take_fat_image(
    std::string const& path, FileDescriptor& image, struct stat const& info, ImageRefusal& refusal);

}
