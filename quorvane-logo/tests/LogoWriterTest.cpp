// SPDX-License-Identifier: GPL-3.0-or-later
// What the logo writer writes to: a regular file or a new name, the file a
// symbolic link points to, and nothing else.
#include "quorvane-logo/LogoWriter.h"
#include "quorvane-logo/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace companion;
using companion::testing::Bytes;
using companion::testing::ScratchFolder;

// Lists the names directly in the folder, without descending into subfolders. A symbolic link
// counts under its own name, and the set makes two listings comparable whatever order the system
// gives them in.
std::set<std::string> names_in(std::string const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(LogoWriter, WritesARegularFileOrANewNameAndFollowsSymbolicLinks)
{
    // The logo differs from the 7-byte files it replaces in both length and value, so old contents
    // cannot pass for it.
    Bytes const logo(100, 0x5C);
    struct Target {
        char const* name;
        // Sets up the folder before the write. ASSERT_EQ inside it returns from this function
        // alone, so after a failed setup the loop body still goes on.
        std::function<void(ScratchFolder const&)> make;
        char const* out;     // what is given as OUT
        char const* written; // the file that then holds the logo
    };
    Target const targets[] = {
        { "a new name", [](ScratchFolder const&) {}, "logo.sys", "logo.sys" },
        { "a regular file", [](ScratchFolder const& f) { companion::testing::write_bytes(f.file("logo.sys"), Bytes(7, 1)); },
            "logo.sys", "logo.sys" },
        { "a link to a regular file",
            [](ScratchFolder const& f) {
                companion::testing::write_bytes(f.file("real.sys"), Bytes(7, 1));
                // A relative link target is resolved from the link's own folder, so this works
                // wherever the tests are run from.
                ASSERT_EQ(symlink("real.sys", f.file("logo.sys").c_str()), 0);
            },
            "logo.sys", "real.sys" },
        { "a link to a link to a file in another folder",
            [](ScratchFolder const& f) {
                std::filesystem::create_directory(f.file("windows"));
                companion::testing::write_bytes(f.file("windows/real.sys"), Bytes(7, 1));
                // The chain mixes both kinds of link: logo.sys points to middle by a relative
                // name, and middle to the file by its full path.
                ASSERT_EQ(symlink(f.file("windows/real.sys").c_str(), f.file("middle").c_str()), 0);
                ASSERT_EQ(symlink("middle", f.file("logo.sys").c_str()), 0);
            },
            "logo.sys", "windows/real.sys" },
        { "a link to a new name",
            [](ScratchFolder const& f) { ASSERT_EQ(symlink("made.sys", f.file("logo.sys").c_str()), 0); }, "logo.sys",
            "made.sys" },
    };
    for (Target const& target : targets) {
        SCOPED_TRACE(target.name);
        ScratchFolder folder;
        target.make(folder);
        // Taken after the setup, so that the links and files it made count as expected.
        std::set<std::string> const before = names_in(folder.file(""));
        write_file_atomically(folder.file(target.out), logo);
        EXPECT_EQ(companion::testing::read_bytes(folder.file(target.written)), logo);
        struct stat status {};
        // lstat does not follow links, so this shows that the written name is itself a regular
        // file and has not become a link.
        ASSERT_EQ(lstat(folder.file(target.written).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        // A link stays a link, and nothing else appears.
        std::set<std::string> after = names_in(folder.file(""));
        // The written name may be new or may have been there before, so it is taken out of both
        // sets; what remains must be equal. Erasing a name that is not in the set, such as
        // windows/real.sys, does nothing.
        after.erase(target.written);
        std::set<std::string> expected = before;
        expected.erase(target.written);
        EXPECT_EQ(after, expected);
    }
}

// A file replaced keeps its permissions, whatever the umask, and its owner
// and group when the user may give them (root may; others keep their own).
TEST(LogoWriter, AReplacedFileKeepsItsModeAndOwner)
{
    struct Case {
        mode_t mode;
        bool through_link;
    };
    for (Case const c : { Case { 0600, false }, Case { 0640, true }, Case { 0755, false } }) {
        // The mode shows in decimal here: 0600 appears as 384.
        SCOPED_TRACE(std::to_string(c.mode) + (c.through_link ? " through a link" : ""));
        ScratchFolder folder;
        std::string const real = folder.file("real.sys");
        companion::testing::write_bytes(real, Bytes(7, 1));
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        // Only root may give a file to another user, so root tests with ids that differ from its
        // own, and anyone else expects their own ids back. The numbers need no accounts behind
        // them.
        bool const can_give = geteuid() == 0;
        uid_t const owner = can_give ? 4242 : geteuid();
        gid_t const group = can_give ? 4343 : getegid();
        if (can_give) {
            ASSERT_EQ(chown(real.c_str(), owner, group), 0);
        }
        if (c.through_link) {
            ASSERT_EQ(symlink("real.sys", folder.file("logo.sys").c_str()), 0);
        }
        // Under this mask a plainly created file would get 0666 & ~0022 = 0644, which is none of
        // the three modes, so a mode that is not carried over shows. The mask belongs to the whole
        // process and is put back straight after the write.
        mode_t const mask = umask(0022);
        write_file_atomically(folder.file(c.through_link ? "logo.sys" : "real.sys"), Bytes(100, 0x5C));
        umask(mask);
        struct stat status {};
        ASSERT_EQ(stat(real.c_str(), &status), 0);
        EXPECT_EQ(companion::testing::read_bytes(real), Bytes(100, 0x5C));
        // 07777 keeps the permission bits and drops the file type that st_mode also holds.
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, group);
    }
    // A new file takes the umask's permissions.
    ScratchFolder folder;
    // 0666 & ~0027 is 0640: the group loses writing, and others lose everything.
    mode_t const mask = umask(0027);
    write_file_atomically(folder.file("new.sys"), Bytes(3, 0));
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(folder.file("new.sys").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t { 0640 });
}

TEST(LogoWriter, RefusesWhatIsNotARegularFileAndTellsAMissingFolder)
{
    Bytes const logo(100, 0x5C);
    struct Refusal {
        char const* name;
        std::function<void(ScratchFolder const&)> make;
        std::string out;
        // A part of the message, looked up with find, so the paths around it need not be spelled
        // out.
        char const* reason;
    };
    std::vector<Refusal> refusals = {
        { "a FIFO", [](ScratchFolder const& f) { ASSERT_EQ(mkfifo(f.file("pipe").c_str(), 0600), 0); }, "pipe",
            "it is a FIFO" },
        { "a link to a FIFO",
            [](ScratchFolder const& f) {
                // Opening a FIFO for writing normally waits for a reader, and there is none here.
                // The writer has to look at the file's type first, or this case would hang instead
                // of failing.
                ASSERT_EQ(mkfifo(f.file("pipe").c_str(), 0600), 0);
                ASSERT_EQ(symlink("pipe", f.file("logo.sys").c_str()), 0);
            },
            "logo.sys", "it is a FIFO" },
        { "a folder", [](ScratchFolder const& f) { std::filesystem::create_directory(f.file("windows")); }, "windows",
            "it is a folder" },
        { "a link in a loop", [](ScratchFolder const& f) { ASSERT_EQ(symlink("logo.sys", f.file("logo.sys").c_str()), 0); },
            "logo.sys", "cannot follow" },
        { "a name in a folder that does not exist", [](ScratchFolder const&) {}, "windows/logow.sys",
            "the folder " },
        { "a name under a regular file",
            [](ScratchFolder const& f) { companion::testing::write_bytes(f.file("windows"), Bytes(3, 0)); },
            "windows/logow.sys", "is not a folder" },
    };
    for (Refusal const& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        ScratchFolder folder;
        refusal.make(folder);
        // Compared again after the refusal, so a temporary file left behind, or an entry made or
        // removed on the way, fails the case.
        std::set<std::string> const before = names_in(folder.file(""));
        try {
            write_file_atomically(folder.file(refusal.out), logo);
            ADD_FAILURE() << "written";
        } catch (WriteError const& error) {
            EXPECT_NE(std::string(error.what()).find(refusal.reason), std::string::npos) << error.what();
        }
        EXPECT_EQ(names_in(folder.file("")), before) << "the folder is as it was";
    }
    ScratchFolder folder;
    // The table above looks only for the start of this message. Here the whole text is compared,
    // with both paths in it, along with the error code a caller can test.
    try {
        write_file_atomically(folder.file("windows/logow.sys"), logo);
        ADD_FAILURE() << "written";
    } catch (WriteError const& error) {
        EXPECT_EQ(std::string(error.what()),
            "cannot write " + folder.file("windows/logow.sys") + ": the folder " + folder.file("windows")
                + " does not exist");
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    // A device is refused before anything is opened.
    EXPECT_THROW(write_file_atomically("/dev/null", logo), WriteError);
}

}
