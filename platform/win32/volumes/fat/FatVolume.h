// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive that is a FAT file system inside a disk image file.
//
// Read and written in place with GNU mtools (MtoolsCalls.h), without
// mounting and without root; the image file, where the file system lies in
// it and whether it may be written are FatImage.h's. Names are compared
// without regard to case, as FAT does; the read-only, hidden, system and
// archive attributes are FAT's own.
//
// What the programs said of a folder is kept (FolderCache.h) until another
// program changes the image, so that looking names up does not start a
// program each time; the bytes of small files read or written lately, too
// (ContentsCache.h). A change of this volume's own is written into what is
// kept, as the programs make it; one it cannot tell drops the folder.
//
// Before every write the volume makes sure that no other program holds the
// image (ImageLock.h), and writes nothing if one does; after a write the
// image file is flushed to the disk, and a flush that fails fails the call;
// a rename is flushed with the next write, or
// by flush_folder(), as a host folder flushes them. A new file
// written through a handle goes into the image in place when the handle is
// flushed or closed; a file that exists, first under a temporary name
// beside it, then renamed over the old one, so that a logo is never left
// half written.
#pragma once

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/volumes/Volume.h"
#include "platform/win32/volumes/blocks/ImageView.h"
#include "platform/win32/volumes/fat/ContentsCache.h"
#include "platform/win32/volumes/fat/FatImage.h"
#include "platform/win32/volumes/fat/FatProbe.h"
#include "platform/win32/volumes/fat/FolderCache.h"

#include <map>
#include <optional>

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
    int list_matching(std::string const& folder, std::string const& pattern,
        std::function<bool(std::string_view)> const& wanted, bool folders_only,
        std::vector<VolumeEntry>& entries) override;
    int open(std::string const& path, int flags, mode_t mode, int& fd) override;
    int flush(int fd, bool written) override;
    int close(int fd, bool written) override;
    int rename(std::string const& from, std::string const& to) override;
    int unlink(std::string const& path) override;
    int mkdir(std::string const& path) override;
    int rmdir(std::string const& path) override;
    int set_read_only(std::string const& path, struct stat const& info, bool read_only) override;
    int flush_folder(std::string const& path) override;
    // The names of each folder asked for with one program for their
    // entries, one for their attributes and one for their bytes, every
    // folder's side by side (MtoolsCalls::read_ahead). The programs run
    // while the caller goes on; the next call of the volume waits for them
    // and keeps what they said as the answers of later questions would be.
    void expect_reads(std::vector<std::vector<std::string>> const& paths) override;
    int read_all(std::string const& path, std::string& bytes) override;
    int copy_within(std::string const& source, mode_t source_mode, std::string const& target) override;
    int write_into_place(std::string const& path, std::string const& bytes, bool read_only) override;
    std::string identity() const override { return "image:" + m_image.path(); }
    UINT drive_type() override { return DRIVE_FIXED; }
    std::string label() override;
    DWORD serial_number() override;
    std::string file_system_name() override;
    std::string problem() const override;

    // The layout, as recognised and checked; usable() or why not.
    FatLayout const& layout() const { return m_image.layout(); }
    // Whether the last look failed for a reason of the moment, so that the
    // next use looks at the image afresh.
    bool looks_again() const { return m_image.looks_again(); }

private:
    // The entries of an mtools listing as the folder cache keeps them.
    static std::vector<CachedEntry> cached(std::vector<MtoolsListedEntry> const& listed, struct stat const& image);
    struct OpenImageFile {
        std::string path;
        bool dirty = false;
        bool read_only = false;
        // Made by the open and not yet in the image.
        bool pending = false;
    };

    // A file in memory for a file's bytes on their way in or out of the image.
    static int memory_file();
    // Gives `error_number` as a volume's calls do, and leaves it in errno
    // for a caller that looks there.
    static int fail_with(int error_number);
    // Looks at the image file again (FatImage::look); what is kept goes
    // when the file changed. True when the drive can be used.
    bool look_at_image();
    // 0 when the image may be written now; else ETXTBSY (in use by another
    // program), EROFS or ENOMEDIUM, and a notice for the user.
    int writable();
    // Takes the `run` of a program that changed the image, whose change
    // reaches the folders `touched` (and what lies below them): 0, or an
    // errno with a notice for a full drive or a failed write.
    int change(MtoolsRun const& run, std::vector<std::string> const& touched = {});
    // After the image was changed: what is kept of those folders goes, and
    // the file as it is now is taken as seen, so that this change is not
    // taken for another program's; it is flushed with the next flushed().
    void changed(std::vector<std::string> const& touched);
    // Every entry of a folder, asked for when not all kept; null with errno.
    std::vector<VolumeEntry> const* listing(std::string const& folder);
    // How a file is written whole (FatFileWrites.cpp).
    //
    // A free temporary short name in `folder`, in `name`, whose base and
    // extension are in the case of those of `like`, since a rename keeps the
    // case a short name was made with; gives 0, or the errno of a lookup
    // that failed, or EEXIST when no free one was found in a few tries.
    int temporary_name(std::string const& folder, std::string const& like, std::string& name);
    // Puts a file of `size` bytes at `path` through a temporary name beside
    // it, or `in_place` for a name that is in no folder of the image yet:
    // the bytes of `content_fd`, or of the file `source` in the image.
    // `bytes`, when known, are the file's, kept for reading it again.
    int put_file(std::string const& path, std::string const& source, int content_fd, std::uint64_t size, bool read_only,
        std::string const* bytes, bool in_place = false);
    int copy_unflushed(std::string const& source, mode_t source_mode, std::string const& target);
    // What is kept, told of a rename within one folder, as mren names the
    // entry.
    void renamed_within(std::string const& from, std::string const& to);
    // A rename to a new spelling of the same name (`source` is the entry).
    int respell(std::string const& from, std::string const& to, VolumeEntry const& source);
    // A rename of a file over another file in its folder.
    int rename_over(std::string const& from, std::string const& to, DWORD replaced_attributes);
    // What is kept, told of a file put at `path`.
    void note_file(std::string const& path, std::uint64_t size, bool read_only, std::string const* bytes,
        std::optional<ShortNameCase> short_case);
    // The folder at `spelled` (names from the root, as spelled) in the
    // spelling kept of each, when every folder on the way is kept; else
    // nothing.
    std::optional<std::string> kept_folder(std::vector<std::string> const& spelled);
    // Waits for a read ahead under way and keeps its answers.
    void settle_read_ahead();
    // The whole of a file, from the kept bytes or copied out.
    int read_file(std::string const& path, std::string& bytes);
    void forget_everything();
    // Flushes the image file to the disk when a change has not been, and
    // gives `result`, or the errno of a flush that failed.
    int flushed(int result);

    FatImage m_image;
    FolderCache m_folders;
    ContentsCache m_contents;
    std::map<int, OpenImageFile> m_open;
    // A read ahead under way, and the folder path as spelled of each of its
    // asks.
    std::unique_ptr<MtoolsReadAhead> m_ahead;
    std::vector<std::vector<std::string>> m_ahead_spelled;
    bool m_unflushed = false;
};

// The FAT drive of an image file, for the table of kinds in the volume
// registry: the volume when the image holds a FAT drive that mtools can
// read, else null with what the image holds in `refusal`.
std::shared_ptr<Volume> take_fat_image(
    std::string const& path, FileDescriptor& image, struct stat const& info, ImageRefusal& refusal);

}
