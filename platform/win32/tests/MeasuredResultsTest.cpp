// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the file calls against the results measured on a real Win32
// implementation: one row per measured case, each on a fresh drive c: laid
// out as the measurement's was, with what must be on disk afterwards.
//
// Rows follow the measurement except where the program follows Windows
// itself: a rename that only changes case changes the spelling on disk, and
// read-only files are refused to root as to anyone (these tests run as root
// in CI). Share modes are not enforced, so the rows that hold a file open
// without sharing are left out.
//
// Every row runs on each kind of drive: a host folder, and c: as a FAT disk
// image (a FAT12 floppy, and a partitioned FAT32 disk, which keeps the long
// mixed-case names in long-name entries). The results and error codes are
// the same on all of them. Where FAT itself differs the layout says so: a
// hidden file is hidden by FAT's attribute rather than by a leading dot.
#include "platform/win32/Windows.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"
#include "platform/win32/testing/DiskImages.h"
#include "platform/win32/testing/TempDrives.h"
#include "platform/win32/tests/Outcome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

using win32::TempDrives;
using win32::testing::DiskImage;
using win32::testing::ImageKind;
using win32::tests::Outcome;
using win32::tests::outcome;
using win32::tests::Untouched;

// Opens, notes the outcome, closes: 1 for a handle, 0 for none.
Outcome open_outcome(LPCSTR name, DWORD access, DWORD disposition)
{
    // The share mode is 0 and the handle is closed before returning, so the disk is looked at only
    // when nothing is open any more.
    HANDLE const handle = CreateFileA(name, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The last error is read before CloseHandle, which could change it. It is kept for a
    // successful open too, because that carries news: CREATE_ALWAYS over an existing file must
    // give 1 together with ERROR_ALREADY_EXISTS.
    Outcome const result { handle != INVALID_HANDLE_VALUE ? 1u : 0u, GetLastError() };
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return result;
}

// File means a file that can be written. A file that has turned read-only does not satisfy it, and
// a writable one does not satisfy ReadOnlyFile.
enum class Kind { File, ReadOnlyFile, Folder, Missing };

// What a host path under c: must be after the call.
struct OnDisk {
    // Written with forward slashes and compared in exact case, so a row can ask that Upper.TXT is
    // there and upper.txt is not.
    char const* path;
    Kind kind;
    // Compared for files only. Left out for a folder or a missing path it has no effect; for a
    // file it would demand an empty one.
    char const* content = "";
};

// One measured case: the call, the value and last error it must give, and the paths to look at
// afterwards.
struct Row {
    char const* name;
    std::function<Outcome()> call;
    // Holds whatever the call returns as a DWORD: TRUE or FALSE, an attribute mask, or the 1 or 0
    // of open_outcome.
    DWORD ret;
    // Untouched here means that the call must not set the last error at all, which is a stricter
    // demand than ERROR_SUCCESS.
    DWORD error;
    // Only the paths named here are looked at. An empty list leaves the returned value, the last
    // error and the check of the image.
    std::vector<OnDisk> after;
};

// One thing to lay out. Folders that hold something need no entry of their own: probe/rd/full
// comes into being with the x.txt inside it, while an empty folder such as probe/rd/empty has to
// be listed.
struct Entry {
    char const* path;
    char const* content; // null for a folder
    bool read_only;
};

// The measurement's folders and files under c:\probe.
std::vector<Entry> const& probe_entries()
{
    // Both the host folder and the disk images are laid out from this one list, so an entry added
    // here appears on every kind of drive. Several rows may use the same entry, as c.txt and d.txt
    // under probe/mv are used twice, because no row sees what another has done.
    static std::vector<Entry> const entries = {
        { "probe/cp/src.txt", "SRC", false },
        { "probe/cp/dst_exists.txt", "OLD", false },
        { "probe/cp/dst_exists2.txt", "OLD", false },
        { "probe/cp/dst_for_missing_src.txt", "OLD", false },
        { "probe/cp/dst_ro.txt", "OLD", true },
        { "probe/cp/dstdir", nullptr, false },
        { "probe/cp/ro_src.txt", "ROSRC", true },
        { "probe/cp/Upper.TXT", "OLD", false },
        { "probe/del/a.txt", "A", false },
        { "probe/del/adir", nullptr, false },
        { "probe/del/ro.txt", "RO", true },
        { "probe/del/Case.txt", "C", false },
        { "probe/del/tb.txt", "T", false },
        { "probe/mv/a.txt", "A", false },
        { "probe/mv/c.txt", "C", false },
        { "probe/mv/d.txt", "D", false },
        { "probe/mv/f.txt", "F", false },
        { "probe/mv/g.txt", "G", false },
        { "probe/mv/h.txt", "H", false },
        { "probe/mv/other", nullptr, false },
        { "probe/mv/srcdir/in.txt", "IN", false },
        { "probe/mv/lower.txt", "L", false },
        { "probe/mv/ro.txt", "RO", true },
        { "probe/mv/i.txt", "I", false },
        { "probe/mv/j_ro.txt", "J", true },
        { "probe/md/plain", "P", false },
        { "probe/rd/empty", nullptr, false },
        { "probe/rd/full/x.txt", "X", false },
        { "probe/rd/afile", "F", false },
        { "probe/rd/trail", nullptr, false },
        { "probe/rd/rodir", nullptr, true },
        { "probe/rd/cwd", nullptr, false },
        { "probe/ga/file.txt", "GA", false },
        { "probe/ga/ro.txt", "GA", true },
        { "probe/ga/dir", nullptr, false },
        { "probe/cf/ro.txt", "OLD", true },
        { "probe/cf/exists.txt", "E", false },
        { "probe/cf/.hidden.txt", "H", false },
        { "probe/cf/adir", nullptr, false },
        { "probe/MixedCase.txt", "MC", false },
    };
    return entries;
}

// Builds the layout on a host folder, entry by entry. probe_image does the same for a disk image,
// and a change to how entries are read here has to be made there too.
void lay_out_probe(TempDrives& drives)
{
    for (auto const& entry : probe_entries()) {
        std::string const path = drives.host_path('c', entry.path);
        // A null content stands for a folder. An empty string would be a file with nothing in it,
        // so the pointer is tested and not the text.
        if (entry.content == nullptr)
            TempDrives::make_folder(path);
        else
            TempDrives::write_file(path, entry.content);
        // The mark comes last, once the content is in place, so that the layout never has to write
        // to a file that is already read-only.
        if (entry.read_only)
            TempDrives::make_read_only(path);
    }
}

// Compares one host path with what a row expects and gives back an empty string when they agree.
// Otherwise the text says what was found, ready for the failure message.
std::string describe(TempDrives const& drives, OnDisk const& expected)
{
    std::string const path = drives.host_path('c', expected.path);
    struct stat info {};
    // lstat looks at the name itself and would not follow a link. Whatever makes it fail counts as
    // missing, which is right only for a row that expects Missing.
    if (::lstat(path.c_str(), &info) != 0)
        return expected.kind == Kind::Missing ? "" : "missing";
    // For a folder nothing but its being there is compared; neither its mode nor what it holds
    // matters here.
    if (S_ISDIR(info.st_mode))
        return expected.kind == Kind::Folder ? "" : "a folder";
    // The mode bit is read instead of trying to open the file for writing, because root could open
    // it in spite of the bit.
    bool const read_only = (info.st_mode & S_IWUSR) == 0;
    std::string const content = TempDrives::read_file(path);
    // The first half makes the read-only state agree in both directions. The second half is needed
    // as well: with Missing expected and a writable file found, the first half compares false with
    // false and passes, and only the second turns the file down.
    bool const kind_ok = (expected.kind == Kind::ReadOnlyFile) == read_only
        && (expected.kind == Kind::File || expected.kind == Kind::ReadOnlyFile);
    if (kind_ok && content == expected.content)
        return "";
    // A target that was wrongly overwritten and kept its mark reads, for example, read-only file
    // 'SRC'.
    return std::string(read_only ? "read-only " : "") + "file '" + content + "'";
}

// The same layout in a FAT image, made once for each kind and copied for
// each row.
DiskImage const& probe_image(ImageKind kind)
{
    struct Models {
        std::string folder;
        std::map<ImageKind, std::unique_ptr<DiskImage>> images;
        Models()
        {
            // mkdtemp writes the name it chose over the six X characters in place, so it needs a
            // string it may change and not a temporary one.
            std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-probe-images-XXXXXX").string();
            folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
        }
        ~Models()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    };
    // Being static, the finished images last from the first request to the end of the run, and the
    // references handed out stay valid for as long.
    static Models models;
    // Asking the map for a kind it has not seen inserts an empty pointer, which the next line
    // takes as the sign to build the image. The name is a reference, so the image assigned below
    // is stored in the map itself.
    auto& image = models.images[kind];
    if (!image) {
        // The kind is part of the file name, so the floppy and the partitioned disk do not share a
        // file.
        image = std::make_unique<DiskImage>(models.folder + "/" + win32::testing::name_of(kind) + ".img", kind);
        for (auto const& entry : probe_entries()) {
            if (entry.content == nullptr)
                image->make_folder(entry.path);
            else
                image->write_file(entry.path, entry.content);
            // As on the host folder, the attribute is set after the content has been written.
            if (entry.read_only)
                image->set_attribute(entry.path, "+r");
        }
        // FAT hides a file by its attribute, not by a leading dot.
        image->set_attribute("probe/cf/.hidden.txt", "+h");
    }
    // Handed out as const because it is the model for every later row. A row works on a copy and
    // must not change this one.
    return *image;
}

// The parameter of the tests. It is wider than ImageKind because a host folder is a drive without
// any image.
enum class DriveKind { Folder, Floppy, Fat32Disk };

// Supplies the last part of each test's name. GoogleTest accepts only letters, digits and
// underscores there, and a new kind needs a name that differs from the others.
std::string name_of(DriveKind kind)
{
    switch (kind) {
    case DriveKind::Folder: return "Folder";
    case DriveKind::Floppy: return "Floppy";
    case DriveKind::Fat32Disk: return "Fat32Disk";
    }
    return "?";
}

// A fresh drive c: of one kind laid out as the measurement's was.
class ProbeDrive {
public:
    // m_drives exists before this body runs, for an image as well, since its base folder is where
    // the image's copy is put.
    explicit ProbeDrive(DriveKind kind)
    {
        // Leaving m_image empty is what marks a folder drive, and the other methods choose their
        // way by it. The drives that m_drives has set up are then used as they are.
        if (kind == DriveKind::Folder) {
            lay_out_probe(m_drives);
            return;
        }
        // The second argument is where the copy goes, so the calls change c.img in this drive's
        // own folder and the model stays as laid out. Only Floppy selects the floppy; any other
        // kind that gets here takes the FAT32 disk.
        m_image.emplace(probe_image(kind == DriveKind::Floppy ? ImageKind::Floppy : ImageKind::PartitionedFat32),
            m_drives.base() + "/c.img");
        // From here on c: leads to the image and no longer to the host folder. The image has to
        // exist first, as its path goes into the map, and the current directories are reset
        // afterwards because they belonged to the drives mapped before.
        win32::use_drive_map({ { 'c', m_image->path() } });
        win32::reset_current_directories();
        // Comes after the new map, so that the root it names is the root of the image.
        SetCurrentDirectoryA("C:\\");
    }

    // "" when the path is what the row expects, else what it is.
    std::string describe(OnDisk const& expected) const
    {
        // The leading colons are needed: inside the class the plain name would find this method
        // and not the function for host folders.
        if (!m_image)
            return ::describe(m_drives, expected);
        // The entries are looked up by their full path in exact case. After a copy onto another
        // spelling, probe/cp/SRC.TXT must therefore be absent although probe/cp/src.txt is there.
        auto const entries = m_image->entries();
        auto const found = entries.find(expected.path);
        if (found == entries.end())
            return expected.kind == Kind::Missing ? "" : "missing";
        // The letter D marks a folder and R a read-only entry. D is tested first, so a folder that
        // is also read-only, as rodir is, still counts as a folder.
        if (found->second.find('D') != std::string::npos)
            return expected.kind == Kind::Folder ? "" : "a folder";
        bool const read_only = found->second.find('R') != std::string::npos;
        std::string const content = m_image->read_file(expected.path);
        // The same rule as for a host folder, with the letter R in place of the mode bit. The two
        // must stay alike, or one row would mean different things on different drives.
        bool const kind_ok = (expected.kind == Kind::ReadOnlyFile) == read_only
            && (expected.kind == Kind::File || expected.kind == Kind::ReadOnlyFile);
        if (kind_ok && content == expected.content)
            return "";
        return std::string(read_only ? "read-only " : "") + "file '" + content + "'";
    }

    // The names in a folder of c:, sorted.
    std::vector<std::string> list(std::string const& folder) const
    {
        if (!m_image)
            return TempDrives::list_folder(m_drives.host_path('c', folder));
        std::vector<std::string> names;
        for (auto const& [path, letters] : m_image->entries()) {
            // The slash added to the prefix keeps out neighbours whose names merely begin alike,
            // and a further slash means the entry lies deeper. For probe/mv the name a.txt is
            // taken from probe/mv/a.txt, while probe/mv/srcdir/in.txt is passed over. The folder
            // is given without a slash at its end.
            if (path.rfind(folder + "/", 0) == 0 && path.find('/', folder.size() + 1) == std::string::npos)
                names.push_back(path.substr(folder.size() + 1));
        }
        return names;
    }

    // What fsck.fat says of an image: "0" when all is well, and always for
    // a folder.
    std::string check() const { return m_image ? m_image->check() : "0"; }

private:
    // Declared before the image, and so destroyed after it: the folder that holds c.img outlives
    // the object that uses the file.
    TempDrives m_drives;
    // Empty for a host folder, and set for both kinds of image.
    std::optional<DiskImage> m_image;
};

// Adds nothing of its own but the kind of drive, so that each test below runs once for every kind
// listed at the end.
class MeasuredResults : public ::testing::TestWithParam<DriveKind> {
};

TEST_P(MeasuredResults, EachCallReturnsAndLeavesWhatWin32Does)
{
    using K = Kind;
    // The rows may stand in any order, since each starts from the full layout. Success is not the
    // same for all calls: a copy must set ERROR_SUCCESS, while deleting, moving, making or
    // removing a folder and reading attributes must leave the last error Untouched. Where a call
    // names a file in another case, the row often lists both spellings, the one on disk with its
    // content and the one given as Missing, to show that no second file was made.
    std::vector<Row> const rows = {
        // CopyFileA
        { "CopyFile dst missing", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\dst_missing.txt", FALSE)); },
            TRUE, ERROR_SUCCESS, { { "probe/cp/src.txt", K::File, "SRC" }, { "probe/cp/dst_missing.txt", K::File, "SRC" } } },
        { "CopyFile dst exists", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\dst_exists.txt", FALSE)); },
            TRUE, ERROR_SUCCESS, { { "probe/cp/dst_exists.txt", K::File, "SRC" } } },
        { "CopyFile dst exists failIfExists", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\dst_exists2.txt", TRUE)); },
            FALSE, ERROR_FILE_EXISTS, { { "probe/cp/dst_exists2.txt", K::File, "OLD" } } },
        { "CopyFile src missing", [] { return outcome(CopyFileA("C:\\probe\\cp\\nosuch.txt", "C:\\probe\\cp\\dst_for_missing_src.txt", FALSE)); },
            FALSE, ERROR_FILE_NOT_FOUND, { { "probe/cp/dst_for_missing_src.txt", K::File, "OLD" } } },
        { "CopyFile src folder missing", [] { return outcome(CopyFileA("C:\\probe\\cp\\nofolder\\nosuch.txt", "C:\\probe\\cp\\dst_for_missing_src.txt", FALSE)); },
            FALSE, ERROR_PATH_NOT_FOUND, { { "probe/cp/dst_for_missing_src.txt", K::File, "OLD" } } },
        { "CopyFile dst read-only", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\dst_ro.txt", FALSE)); },
            FALSE, ERROR_ACCESS_DENIED, { { "probe/cp/dst_ro.txt", K::ReadOnlyFile, "OLD" } } },
        { "CopyFile src == dst", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\src.txt", FALSE)); },
            FALSE, ERROR_SHARING_VIOLATION, { { "probe/cp/src.txt", K::File, "SRC" } } },
        { "CopyFile src == dst other case", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\CP\\SRC.TXT", FALSE)); },
            FALSE, ERROR_SHARING_VIOLATION, { { "probe/cp/src.txt", K::File, "SRC" }, { "probe/cp/SRC.TXT", K::Missing } } },
        { "CopyFile dst is a directory", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\dstdir", FALSE)); },
            FALSE, ERROR_ACCESS_DENIED, { { "probe/cp/dstdir", K::Folder }, { "probe/cp/dstdir/src.txt", K::Missing } } },
        { "CopyFile dst folder missing", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\nofolder\\dst.txt", FALSE)); },
            FALSE, ERROR_PATH_NOT_FOUND, { { "probe/cp/nofolder", K::Missing } } },
        { "CopyFile src is a directory", [] { return outcome(CopyFileA("C:\\probe\\cp\\dstdir", "C:\\probe\\cp\\dircopy", FALSE)); },
            FALSE, ERROR_ACCESS_DENIED, { { "probe/cp/dircopy", K::Missing } } },
        { "CopyFile src read-only", [] { return outcome(CopyFileA("C:\\probe\\cp\\ro_src.txt", "C:\\probe\\cp\\ro_copy.txt", FALSE)); },
            TRUE, ERROR_SUCCESS, { { "probe/cp/ro_copy.txt", K::ReadOnlyFile, "ROSRC" } } },
        { "CopyFile dst exists other case", [] { return outcome(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\upper.txt", FALSE)); },
            TRUE, ERROR_SUCCESS, { { "probe/cp/Upper.TXT", K::File, "SRC" }, { "probe/cp/upper.txt", K::Missing } } },
        // DeleteFileA
        { "DeleteFile existing", [] { return outcome(DeleteFileA("C:\\probe\\del\\a.txt")); },
            TRUE, Untouched, { { "probe/del/a.txt", K::Missing } } },
        { "DeleteFile missing", [] { return outcome(DeleteFileA("C:\\probe\\del\\nosuch.txt")); },
            FALSE, ERROR_FILE_NOT_FOUND, {} },
        { "DeleteFile folder missing", [] { return outcome(DeleteFileA("C:\\probe\\del\\nofolder\\x.txt")); },
            FALSE, ERROR_PATH_NOT_FOUND, {} },
        { "DeleteFile a directory", [] { return outcome(DeleteFileA("C:\\probe\\del\\adir")); },
            FALSE, ERROR_ACCESS_DENIED, { { "probe/del/adir", K::Folder } } },
        { "DeleteFile read-only", [] { return outcome(DeleteFileA("C:\\probe\\del\\ro.txt")); },
            FALSE, ERROR_ACCESS_DENIED, { { "probe/del/ro.txt", K::ReadOnlyFile, "RO" } } },
        { "DeleteFile other case", [] { return outcome(DeleteFileA("C:\\probe\\DEL\\case.TXT")); },
            TRUE, Untouched, { { "probe/del/Case.txt", K::Missing } } },
        { "DeleteFile file + trailing \\", [] { return outcome(DeleteFileA("C:\\probe\\del\\tb.txt\\")); },
            FALSE, ERROR_INVALID_NAME, { { "probe/del/tb.txt", K::File, "T" } } },
        // MoveFileA, MoveFileExA
        { "MoveFile target missing", [] { return outcome(MoveFileA("C:\\probe\\mv\\a.txt", "C:\\probe\\mv\\b.txt")); },
            TRUE, Untouched, { { "probe/mv/a.txt", K::Missing }, { "probe/mv/b.txt", K::File, "A" } } },
        { "MoveFile target exists", [] { return outcome(MoveFileA("C:\\probe\\mv\\c.txt", "C:\\probe\\mv\\d.txt")); },
            FALSE, ERROR_ALREADY_EXISTS, { { "probe/mv/c.txt", K::File, "C" }, { "probe/mv/d.txt", K::File, "D" } } },
        { "MoveFileEx REPLACE_EXISTING", [] { return outcome(MoveFileExA("C:\\probe\\mv\\c.txt", "C:\\probe\\mv\\d.txt", MOVEFILE_REPLACE_EXISTING)); },
            TRUE, Untouched, { { "probe/mv/c.txt", K::Missing }, { "probe/mv/d.txt", K::File, "C" } } },
        { "MoveFile source missing", [] { return outcome(MoveFileA("C:\\probe\\mv\\nosuch.txt", "C:\\probe\\mv\\e.txt")); },
            FALSE, ERROR_FILE_NOT_FOUND, { { "probe/mv/e.txt", K::Missing } } },
        { "MoveFile across folders", [] { return outcome(MoveFileA("C:\\probe\\mv\\f.txt", "C:\\probe\\mv\\other\\f2.txt")); },
            TRUE, Untouched, { { "probe/mv/f.txt", K::Missing }, { "probe/mv/other/f2.txt", K::File, "F" } } },
        { "MoveFile target folder missing", [] { return outcome(MoveFileA("C:\\probe\\mv\\g.txt", "C:\\probe\\mv\\nofolder\\g.txt")); },
            FALSE, ERROR_PATH_NOT_FOUND, { { "probe/mv/g.txt", K::File, "G" } } },
        { "MoveFile source is a directory", [] { return outcome(MoveFileA("C:\\probe\\mv\\srcdir", "C:\\probe\\mv\\other\\moveddir")); },
            TRUE, Untouched, { { "probe/mv/srcdir", K::Missing }, { "probe/mv/other/moveddir/in.txt", K::File, "IN" } } },
        { "MoveFile target is existing dir", [] { return outcome(MoveFileA("C:\\probe\\mv\\h.txt", "C:\\probe\\mv\\other")); },
            FALSE, ERROR_ALREADY_EXISTS, { { "probe/mv/h.txt", K::File, "H" }, { "probe/mv/other/h.txt", K::Missing } } },
        // Windows, unlike the measurement, takes the new spelling.
        { "MoveFile case-only rename", [] { return outcome(MoveFileA("C:\\probe\\mv\\lower.txt", "C:\\probe\\mv\\LOWER.TXT")); },
            TRUE, Untouched, { { "probe/mv/LOWER.TXT", K::File, "L" }, { "probe/mv/lower.txt", K::Missing } } },
        { "MoveFile source read-only", [] { return outcome(MoveFileA("C:\\probe\\mv\\ro.txt", "C:\\probe\\mv\\ro2.txt")); },
            TRUE, Untouched, { { "probe/mv/ro.txt", K::Missing }, { "probe/mv/ro2.txt", K::ReadOnlyFile, "RO" } } },
        { "MoveFileEx REPLACE onto read-only", [] { return outcome(MoveFileExA("C:\\probe\\mv\\i.txt", "C:\\probe\\mv\\j_ro.txt", MOVEFILE_REPLACE_EXISTING)); },
            TRUE, Untouched, { { "probe/mv/i.txt", K::Missing }, { "probe/mv/j_ro.txt", K::File, "I" } } },
        // CreateDirectoryA
        { "CreateDirectory new", [] { return outcome(CreateDirectoryA("C:\\probe\\md\\new", nullptr)); },
            TRUE, Untouched, { { "probe/md/new", K::Folder } } },
        { "CreateDirectory file of that name", [] { return outcome(CreateDirectoryA("C:\\probe\\md\\plain", nullptr)); },
            FALSE, ERROR_ALREADY_EXISTS, { { "probe/md/plain", K::File, "P" } } },
        { "CreateDirectory parent missing", [] { return outcome(CreateDirectoryA("C:\\probe\\md\\noparent\\child", nullptr)); },
            FALSE, ERROR_PATH_NOT_FOUND, { { "probe/md/noparent", K::Missing } } },
        { "CreateDirectory trailing \\", [] { return outcome(CreateDirectoryA("C:\\probe\\md\\trail\\", nullptr)); },
            TRUE, Untouched, { { "probe/md/trail", K::Folder } } },
        { "CreateDirectory exists other case", [] { return outcome(CreateDirectoryA("C:\\probe\\MD\\PLAIN", nullptr)); },
            FALSE, ERROR_ALREADY_EXISTS, { { "probe/md/PLAIN", K::Missing } } },
        { "CreateDirectory drive root", [] { return outcome(CreateDirectoryA("C:\\", nullptr)); },
            FALSE, ERROR_ALREADY_EXISTS, {} },
        // RemoveDirectoryA
        { "RemoveDirectory empty", [] { return outcome(RemoveDirectoryA("C:\\probe\\rd\\empty")); },
            TRUE, Untouched, { { "probe/rd/empty", K::Missing } } },
        { "RemoveDirectory non-empty", [] { return outcome(RemoveDirectoryA("C:\\probe\\rd\\full")); },
            FALSE, ERROR_DIR_NOT_EMPTY, { { "probe/rd/full/x.txt", K::File, "X" } } },
        { "RemoveDirectory missing", [] { return outcome(RemoveDirectoryA("C:\\probe\\rd\\nosuch")); },
            FALSE, ERROR_FILE_NOT_FOUND, {} },
        { "RemoveDirectory parent missing", [] { return outcome(RemoveDirectoryA("C:\\probe\\rd\\nofolder\\nosuch")); },
            FALSE, ERROR_PATH_NOT_FOUND, {} },
        { "RemoveDirectory a file", [] { return outcome(RemoveDirectoryA("C:\\probe\\rd\\afile")); },
            FALSE, ERROR_DIRECTORY, { { "probe/rd/afile", K::File, "F" } } },
        { "RemoveDirectory trailing \\", [] { return outcome(RemoveDirectoryA("C:\\probe\\rd\\trail\\")); },
            TRUE, Untouched, { { "probe/rd/trail", K::Missing } } },
        { "RemoveDirectory read-only dir", [] { return outcome(RemoveDirectoryA("C:\\probe\\rd\\rodir")); },
            TRUE, Untouched, { { "probe/rd/rodir", K::Missing } } },
        { "RemoveDirectory current dir", [] {
             // Makes the folder the current one, which is the reason for the refusal this row
             // expects. The empty rows beside it show that such a folder could otherwise be
             // removed.
             SetCurrentDirectoryA("C:\\probe\\rd\\cwd");
             // The mark set before the row's call may be gone after changing the directory, so it
             // is set again right before the call that counts.
             SetLastError(Untouched);
             // The folder is spelt differently from the current directory on purpose: the refusal
             // has to go by the folder and not by the text of its name.
             return outcome(RemoveDirectoryA("c:\\PROBE\\rd\\cwd")); },
            FALSE, ERROR_SHARING_VIOLATION, { { "probe/rd/cwd", K::Folder } } },
        // GetFileAttributesA
        { "GetFileAttributes file", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\file.txt")); },
            FILE_ATTRIBUTE_ARCHIVE, Untouched, {} },
        { "GetFileAttributes dir", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\dir")); },
            FILE_ATTRIBUTE_DIRECTORY, Untouched, {} },
        { "GetFileAttributes missing", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\nosuch.txt")); },
            INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, {} },
        { "GetFileAttributes missing folder", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\nofolder\\nosuch.txt")); },
            INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, {} },
        { "GetFileAttributes dir + \\", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\dir\\")); },
            FILE_ATTRIBUTE_DIRECTORY, Untouched, {} },
        { "GetFileAttributes file + \\", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\file.txt\\")); },
            INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, {} },
        { "GetFileAttributes file + \\.", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\file.txt\\.")); },
            FILE_ATTRIBUTE_ARCHIVE, Untouched, {} },
        { "GetFileAttributes dir + /", [] { return outcome(GetFileAttributesA("C:\\probe/ga/dir/")); },
            FILE_ATTRIBUTE_DIRECTORY, Untouched, {} },
        { "GetFileAttributes forward slashes", [] { return outcome(GetFileAttributesA("C:/probe/ga/file.txt")); },
            FILE_ATTRIBUTE_ARCHIVE, Untouched, {} },
        { "GetFileAttributes trailing dot", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\file.txt.")); },
            FILE_ATTRIBUTE_ARCHIVE, Untouched, {} },
        { "GetFileAttributes trailing space", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\file.txt ")); },
            FILE_ATTRIBUTE_ARCHIVE, Untouched, {} },
        { "GetFileAttributes drive root", [] { return outcome(GetFileAttributesA("C:\\")); },
            FILE_ATTRIBUTE_DIRECTORY, Untouched, {} },
        { "GetFileAttributes empty string", [] { return outcome(GetFileAttributesA("")); },
            INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, {} },
        { "GetFileAttributes read-only file", [] { return outcome(GetFileAttributesA("C:\\probe\\ga\\ro.txt")); },
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, Untouched, {} },
        { "GetFileAttributes other spelling", [] { return outcome(GetFileAttributesA("c:\\PROBE\\mixedcase.TXT")); },
            FILE_ATTRIBUTE_ARCHIVE, Untouched, {} },
        { "GetFileAttributes hidden", [] { return outcome(GetFileAttributesA("C:\\probe\\cf\\.HIDDEN.txt")); },
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, Untouched, {} },
        // CreateFileA
        { "CreateFile CREATE_ALWAYS read-only existing", [] { return open_outcome("C:\\probe\\cf\\ro.txt", GENERIC_WRITE, CREATE_ALWAYS); },
            0, ERROR_ACCESS_DENIED, { { "probe/cf/ro.txt", K::ReadOnlyFile, "OLD" } } },
        { "CreateFile OPEN_EXISTING write read-only", [] { return open_outcome("C:\\probe\\cf\\ro.txt", GENERIC_WRITE, OPEN_EXISTING); },
            0, ERROR_ACCESS_DENIED, { { "probe/cf/ro.txt", K::ReadOnlyFile, "OLD" } } },
        { "CreateFile OPEN_EXISTING read read-only", [] { return open_outcome("C:\\probe\\cf\\ro.txt", GENERIC_READ, OPEN_EXISTING); },
            1, ERROR_SUCCESS, { { "probe/cf/ro.txt", K::ReadOnlyFile, "OLD" } } },
        { "CreateFile CREATE_ALWAYS missing folder", [] { return open_outcome("C:\\probe\\cf\\nofolder\\x.txt", GENERIC_WRITE, CREATE_ALWAYS); },
            0, ERROR_PATH_NOT_FOUND, { { "probe/cf/nofolder", K::Missing } } },
        { "CreateFile OPEN_EXISTING missing file", [] { return open_outcome("C:\\probe\\cf\\nosuch.txt", GENERIC_READ, OPEN_EXISTING); },
            0, ERROR_FILE_NOT_FOUND, { { "probe/cf/nosuch.txt", K::Missing } } },
        { "CreateFile CREATE_NEW existing", [] { return open_outcome("C:\\probe\\cf\\exists.txt", GENERIC_WRITE, CREATE_NEW); },
            0, ERROR_FILE_EXISTS, { { "probe/cf/exists.txt", K::File, "E" } } },
        { "CreateFile CREATE_ALWAYS existing", [] { return open_outcome("C:\\probe\\cf\\exists.txt", GENERIC_WRITE, CREATE_ALWAYS); },
            1, ERROR_ALREADY_EXISTS, { { "probe/cf/exists.txt", K::File, "" } } },
        { "CreateFile OPEN_ALWAYS existing", [] { return open_outcome("C:\\probe\\cf\\exists.txt", GENERIC_READ, OPEN_ALWAYS); },
            1, ERROR_ALREADY_EXISTS, { { "probe/cf/exists.txt", K::File, "E" } } },
        { "CreateFile CREATE_ALWAYS new", [] { return open_outcome("C:\\probe\\cf\\brandnew.txt", GENERIC_WRITE, CREATE_ALWAYS); },
            1, ERROR_SUCCESS, { { "probe/cf/brandnew.txt", K::File, "" } } },
        { "CreateFile CREATE_ALWAYS on a directory", [] { return open_outcome("C:\\probe\\cf\\adir", GENERIC_WRITE, CREATE_ALWAYS); },
            0, ERROR_ACCESS_DENIED, { { "probe/cf/adir", K::Folder } } },
        { "CreateFile OPEN_EXISTING dir read", [] { return open_outcome("C:\\probe\\cf\\adir", GENERIC_READ, OPEN_EXISTING); },
            0, ERROR_ACCESS_DENIED, { { "probe/cf/adir", K::Folder } } },
        { "CreateFile trailing \\ on file", [] { return open_outcome("C:\\probe\\cf\\exists.txt\\", GENERIC_READ, OPEN_EXISTING); },
            0, ERROR_INVALID_NAME, {} },
        { "CreateFile CREATE_ALWAYS hidden", [] { return open_outcome("C:\\probe\\cf\\.hidden.txt", GENERIC_WRITE, CREATE_ALWAYS); },
            1, ERROR_ALREADY_EXISTS, { { "probe/cf/.hidden.txt", K::File, "" } } },
        { "CreateFile CREATE_ALWAYS other spelling", [] { return open_outcome("c:\\probe\\MIXEDCASE.TXT", GENERIC_WRITE, CREATE_ALWAYS); },
            1, ERROR_ALREADY_EXISTS, { { "probe/MixedCase.txt", K::File, "" }, { "probe/MIXEDCASE.TXT", K::Missing } } },
    };

    for (Row const& row : rows) {
        // Built anew for every row, and before the last error is marked, because setting up a
        // drive can itself change the last error.
        ProbeDrive drive(GetParam());
        SetLastError(Untouched);
        Outcome const got = row.call();
        // An expectation and not an assertion, so one failing row is reported by name and the rows
        // after it still run.
        EXPECT_EQ(got, (Outcome { row.ret, row.error })) << row.name;
        for (OnDisk const& expected : row.after) {
            // Looks at the host folder or into the image directly and not through the calls under
            // test, so a call that reports success without doing the work is caught.
            std::string const found = drive.describe(expected);
            EXPECT_EQ(found, "") << row.name << ": " << expected.path << " is " << found;
        }
        // Checked after refusals too: a call that gives up halfway must not leave a damaged image,
        // even when every path the row names looks right.
        EXPECT_EQ(drive.check(), "0") << row.name;
    }
}

// What the callers rely on beyond the measured rows: every copy and every
// refusal leaves no temporary file behind.
TEST_P(MeasuredResults, CopiesLeaveNothingBesideTheTarget)
{
    ProbeDrive drive(GetParam());
    // Taken from the fresh layout and not written out by hand, so the test holds when entries are
    // added under probe/cp.
    std::vector<std::string> const before = drive.list("probe/cp");
    // The target already exists, so a copy that succeeds changes its content but adds no name to
    // the folder.
    EXPECT_TRUE(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\dst_exists.txt", FALSE));
    // Refused because the target is read-only. The next call is refused for another reason, as its
    // source and target are one file in two spellings.
    EXPECT_FALSE(CopyFileA("C:\\probe\\cp\\src.txt", "C:\\probe\\cp\\dst_ro.txt", FALSE));
    EXPECT_FALSE(CopyFileA("C:\\probe\\cp\\src.txt", "c:\\probe\\CP\\src.TXT", FALSE));
    // Equal lists mean that no name was added, lost or spelt anew. The contents are not compared
    // here.
    EXPECT_EQ(drive.list("probe/cp"), before);
}

// Runs both tests on all three drives. The function at the end puts the kind into the name, so a
// failure reads for example EachCallReturnsAndLeavesWhatWin32Does/Floppy and not a bare number.
INSTANTIATE_TEST_SUITE_P(EveryKindOfDrive, MeasuredResults,
    ::testing::Values(DriveKind::Folder, DriveKind::Floppy, DriveKind::Fat32Disk),
    [](::testing::TestParamInfo<DriveKind> const& param) { return name_of(param.param); });

}
