// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what the FAT volume keeps of its folders, without mtools: what
// a listing, a name asked alone and a pattern answer, what each change of
// the volume's own leaves known, and what must be asked again.
#include "platform/win32/volumes/fat/ContentsCache.h"
#include "platform/win32/volumes/fat/FatEntry.h"
#include "platform/win32/volumes/fat/FolderCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using win32::CachedEntry;
using win32::FolderCache;

// An entry as a program lists it: its short name's case as FAT keeps it.
CachedEntry entry(std::string const& name, std::uint64_t size = 0, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE,
    bool folder = false)
{
    // Pairs the volume's entry with the case of its short name, which the cache needs later to
    // tell how a renamed file will show. The empty last argument leaves the entry without a time
    // of its own.
    return { win32::fat_entry(name, folder, size, attributes, {}), win32::short_name_case(name) };
}

// Passes no attributes at all: the directory attribute has to come from the `folder` flag, and the
// cases check it as the D in "SYSTEM D 0".
CachedEntry folder_entry(std::string const& name)
{
    return entry(name, 0, 0, true);
}

// Picks the FolderCache call that run() makes for a step. A step fills only the fields its kind
// reads and leaves the others empty.
enum class Kind {
    Listed, // `path` is the folder, `entries` its listing, `names` the names carried
    AskedName, // `path` the folder, `name` asked, `entries` what came back
    AskedPattern, // `path` the folder, `name` the pattern, `entries` its matches
    Wrote, // the file `path`, as `entries[0]` says
    Claimed,
    MadeFolder,
    Removed,
    Renamed, // `path` to `name`, in the same folder; `outcome` as expected
    Respelled, // `path` written afresh as `entries[0]`
    ReadOnly, // `path` made read-only; `outcome` "kept" or "not kept"
    Writable,
    Forget, // the folders `names`
};

// One shape serves all kinds so that a case can be written as a plain table. Wrote, Claimed,
// MadeFolder and Respelled need at least one entry, as run() takes the first with at(0), which
// throws on an empty list.
struct Step {
    Kind kind;
    std::string path;
    std::string name;
    std::vector<CachedEntry> entries;
    std::vector<std::string> names;
    // Read for Renamed, ReadOnly and Writable only; the other kinds have no result to compare.
    std::string outcome;
};

// `name` in `folder`: "ask" when not known, "absent", or the entry as kept
// ("LOGO.SYS AHS 9": its name, attributes and size). With no name, the
// folder's whole listing, names sorted, or "ask".
struct Expect {
    std::string folder;
    // Matched without regard to case, so a case may ask for "LOGOW.SYS" and expect "logow.sys A
    // 100", the spelling kept.
    std::string name;
    std::string answer;
};

// Writes an entry as one line of text so that name, attributes and size are compared at once. The
// letters come in the fixed order D, A, H, R, S, N: archive, hidden and system with 9 bytes give
// "AHS 9", whatever order the flags were combined in.
std::string described(win32::VolumeEntry const& entry)
{
    std::string letters;
    DWORD const attributes = entry.attributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        letters += 'D';
    if ((attributes & FILE_ATTRIBUTE_ARCHIVE) != 0)
        letters += 'A';
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        letters += 'H';
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        letters += 'R';
    if ((attributes & FILE_ATTRIBUTE_SYSTEM) != 0)
        letters += 'S';
    // Shown as a letter of its own, so an expected text without N also checks that the normal
    // attribute is not set.
    if ((attributes & FILE_ATTRIBUTE_NORMAL) != 0)
        letters += 'N';
    // The permissions follow the read-only attribute.
    bool const read_only = (entry.info.st_mode & 0222) == 0;
    // 0222 is the write permission of owner, group and others; the entry counts as read-only when
    // none of the three is left. A mismatch adds words that no expected answer holds, so any case
    // that looks at such an entry fails.
    if (read_only != ((attributes & FILE_ATTRIBUTE_READONLY) != 0))
        letters += "(mode disagrees)";
    return entry.name + " " + letters + " " + std::to_string(entry.info.st_size);
}

// Turns the cache's three states into text: not known ("ask"), known to be missing ("absent"), and
// known with its entry. Keeping the first two apart is the point of most cases, since "absent"
// spares a question to the disk and "ask" does not.
std::string answer(FolderCache& cache, Expect const& expect)
{
    if (expect.name.empty()) {
        // A null pointer means the folder is not known whole. A folder known to be empty gives an
        // empty list instead, which comes out as "[]", as for a folder just made.
        std::vector<win32::VolumeEntry> const* whole = cache.whole(expect.folder);
        if (whole == nullptr)
            return "ask";
        std::vector<std::string> names;
        for (win32::VolumeEntry const& one : *whole)
            names.push_back(one.name);
        // Makes the text independent of the order the cache keeps. The order is by character code,
        // capitals first, so expected lists read "[LOGOS.SYS,Long Name.txt,SYSTEM,logow.sys]".
        std::sort(names.begin(), names.end());
        std::string text;
        for (std::string const& name : names)
            text += (text.empty() ? "" : ",") + name;
        return "[" + text + "]";
    }
    // Has to come before entry(): a null pointer from there is read as "absent", which holds only
    // for a name the cache knows about.
    if (!cache.knows(expect.folder, expect.name))
        return "ask";
    win32::VolumeEntry const* found = cache.entry(expect.folder, expect.name);
    return found == nullptr ? "absent" : described(*found);
}

// Gives the result the words that the steps write in `outcome`.
std::string outcome_of(FolderCache::Rename rename)
{
    switch (rename) {
    case FolderCache::Rename::Renamed:
        return "renamed";
    case FolderCache::Rename::CannotTell:
        return "cannot tell";
    case FolderCache::Rename::FolderNotKept:
        return "not kept";
    }
    // Reached only by a value outside the three above. No step expects "?", so it would show up as
    // a mismatch.
    return "?";
}

// Runs the steps on an empty cache; gives what went otherwise than expected.
std::string run(std::vector<Step> const& steps, std::vector<Expect> const& expects)
{
    // A new cache for each run, so no case can lean on what another one left.
    FolderCache cache;
    // Gathers every mismatch instead of stopping at the first; an empty text means that all went
    // as expected.
    std::string wrong;
    // All steps run before the first question is put, so `expects` describes the state after the
    // last step, not the states between.
    for (Step const& step : steps) {
        switch (step.kind) {
        case Kind::Listed:
            // `names` are the claimed names to carry over into the new listing. With new.txt and
            // gone.txt claimed and only new.txt carried, the folder then shows "[a.txt,new.txt]"
            // and gone.txt is absent.
            cache.listed(step.path, step.entries, step.names);
            break;
        case Kind::AskedName:
            cache.asked_name(step.path, step.name, step.entries);
            break;
        case Kind::AskedPattern:
            cache.asked_pattern(step.path, step.name, step.entries);
            break;
        case Kind::Wrote:
            // The path says which file was written, the entry what it is now. Over a LOGO.SYS
            // listed as hidden and system with 100 bytes, a plain archive entry of 9 bytes gives
            // "LOGO.SYS AHS 9": the size is the new one, while the spelling and the two attributes
            // stay.
            cache.wrote_file(step.path, step.entries.at(0));
            break;
        case Kind::Claimed:
            cache.claimed(step.path, step.entries.at(0));
            break;
        case Kind::MadeFolder:
            cache.made_folder(step.path, step.entries.at(0));
            break;
        case Kind::Removed:
            cache.removed(step.path);
            break;
        case Kind::Renamed:
            // The rename takes place inside the condition, so its result is checked at once and
            // the later steps work on the folder it leaves. Both arguments are full paths.
            if (std::string const got = outcome_of(cache.renamed(step.path, step.name)); got != step.outcome)
                wrong += "rename " + step.path + " gave " + got + "; ";
            break;
        case Kind::Respelled:
            cache.respelled(step.path, step.entries.at(0));
            break;
        // Both kinds share one call, and the flag is true for ReadOnly alone. The result only says
        // whether the folder was kept; the attribute itself is checked by the questions
        // afterwards.
        case Kind::ReadOnly:
        case Kind::Writable:
            if (std::string const got = cache.set_read_only(step.path, step.kind == Kind::ReadOnly) ? "kept" : "not kept";
                got != step.outcome)
                wrong += "read-only " + step.path + " gave " + got + "; ";
            break;
        case Kind::Forget:
            // Here `names` holds folder paths, not names within `path`.
            cache.forget(step.names);
            break;
        }
    }
    for (Expect const& expect : expects) {
        // The message carries both the answer got and the one expected, because the test compares
        // the whole text with "" and would show neither otherwise.
        if (std::string const got = answer(cache, expect); got != expect.answer)
            wrong += expect.folder + " " + expect.name + ": " + got + " (expected " + expect.answer + "); ";
    }
    return wrong;
}

// `steps` build the state and `expects` question it; `what` is the rule being checked and is
// printed when the case fails.
struct Case {
    char const* what;
    std::vector<Step> steps;
    std::vector<Expect> expects;
};

// Each case checks both sides of a rule: what the cache may answer by itself, and what it must
// leave to be asked. An "ask" expected here matters as much as an entry, since a cache that
// answers too much would report files that are not so.
TEST(FolderCache, KnowsWhatWasAskedAndWhatEachChangeLeaves)
{
    // A listing shared by several cases, with one entry of each sort: a short name in small
    // letters, one in capitals, a name that needs a long name, and a folder.
    std::vector<CachedEntry> const windows = { entry("logow.sys", 100), entry("LOGOS.SYS", 200),
        entry("Long Name.txt", 3), folder_entry("SYSTEM") };
    // Two cases turn on close details. Renaming ~qv1.tmp (5 bytes) to LOGOW.SYS over a listed
    // logow.sys (100 bytes) leaves one entry, "logow.sys A 5": the size comes from the renamed
    // file, the small letters from the case its short name was kept in. Forgetting "/windows" must
    // also drop "/windows/system" but leave "/windowsx", so paths have to be compared by whole
    // folder names and not by their first letters.
    Case const cases[] = {
        { "a listing answers every name of its folder, there or not, without regard to case",
            { { Kind::Listed, "/windows", "", windows, {}, "" } },
            { { "/windows", "LOGOW.SYS", "logow.sys A 100" }, { "/windows", "logo.sys", "absent" },
                { "/windows", "system", "SYSTEM D 0" }, { "/windows", "", "[LOGOS.SYS,Long Name.txt,SYSTEM,logow.sys]" },
                { "/", "windows", "ask" }, { "/windows/system", "x.dll", "ask" } } },
        { "a name asked alone answers that name, found or not, and no other",
            { { Kind::AskedName, "/windows", "logow.sys", { entry("logow.sys", 100) }, {}, "" },
                { Kind::AskedName, "/windows", "logo.sys", {}, {}, "" } },
            { { "/windows", "logow.sys", "logow.sys A 100" }, { "/windows", "LOGO.SYS", "absent" },
                { "/windows", "logos.sys", "ask" }, { "/windows", "", "ask" } } },
        { "a pattern answers every name it matches, and a name it does not match is asked",
            { { Kind::AskedPattern, "/windows", "logo*.sys", { entry("logow.sys", 100) }, {}, "" } },
            { { "/windows", "logow.sys", "logow.sys A 100" }, { "/windows", "logos.sys", "absent" },
                { "/windows", "readme.txt", "ask" } } },
        { "a name deleted from a listed folder is gone from it",
            { { Kind::Listed, "/windows", "", windows, {}, "" }, { Kind::Removed, "/windows/LOGOW.SYS", "", {}, {}, "" } },
            { { "/windows", "logow.sys", "absent" }, { "/windows", "logos.sys", "LOGOS.SYS A 200" },
                { "/windows", "", "[LOGOS.SYS,Long Name.txt,SYSTEM]" } } },
        { "a name deleted from a folder known in part is known to be absent",
            { { Kind::AskedName, "/windows", "logow.sys", { entry("logow.sys", 100) }, {}, "" },
                { Kind::Removed, "/windows/logow.sys", "", {}, {}, "" } },
            { { "/windows", "logow.sys", "absent" } } },
        { "a rename within a folder takes the old name's place and the case its short name was kept in",
            { { Kind::Listed, "/windows", "", { entry("~qv1.tmp", 5), entry("logow.sys", 100) }, {}, "" },
                { Kind::Renamed, "/windows/~qv1.tmp", "/windows/LOGOW.SYS", {}, {}, "renamed" } },
            { { "/windows", "~qv1.tmp", "absent" }, { "/windows", "logow.sys", "logow.sys A 5" },
                { "/windows", "", "[logow.sys]" } } },
        { "a rename to a name that needs a long name shows as spelled",
            { { Kind::Listed, "/windows", "", { entry("LOGOW.SYS", 100) }, {}, "" },
                { Kind::Renamed, "/windows/LOGOW.SYS", "/windows/Old Logo.sys", {}, {}, "renamed" },
                { Kind::Renamed, "/windows/Old Logo.sys", "/windows/back.sys", {}, {}, "cannot tell" } },
            { { "/windows", "logow.sys", "absent" }, { "/windows", "old logo.sys", "Old Logo.sys A 100" } } },
        { "a rename whose name's case cannot be told, or in a folder not kept, says so",
            { { Kind::Listed, "/windows", "", windows, {}, "" },
                { Kind::Renamed, "/windows/Long Name.txt", "/windows/short.txt", {}, {}, "cannot tell" },
                { Kind::Renamed, "/other/a.txt", "/other/b.txt", {}, {}, "not kept" } },
            { { "/other", "b.txt", "ask" } } },
        { "a file written over one listed keeps its name as spelled and its hidden and system attributes",
            { { Kind::Listed, "/", "", { entry("LOGO.SYS", 100, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) }, {}, "" },
                { Kind::Wrote, "/logo.sys", "", { entry("logo.sys", 9) }, {}, "" },
                { Kind::Wrote, "/new.sys", "", { entry("new.sys", 4, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY) },
                    {}, "" } },
            { { "/", "logo.sys", "LOGO.SYS AHS 9" }, { "/", "new.sys", "new.sys AR 4" }, { "/", "", "[LOGO.SYS,new.sys]" } } },
        { "a file written in a folder not kept leaves that folder to be asked",
            { { Kind::Wrote, "/other/x.sys", "", { entry("x.sys", 1) }, {}, "" } }, { { "/other", "x.sys", "ask" } } },
        { "a name claimed shows until removed, and a listing keeps it only when carried",
            { { Kind::Claimed, "/windows/new.txt", "", { entry("new.txt") }, {}, "" },
                { Kind::Claimed, "/windows/gone.txt", "", { entry("gone.txt") }, {}, "" },
                { Kind::Listed, "/windows", "", { entry("a.txt", 1) }, { "new.txt" }, "" },
                { Kind::Claimed, "/temp/left.txt", "", { entry("left.txt") }, {}, "" },
                { Kind::Removed, "/temp/left.txt", "", {}, {}, "" } },
            { { "/windows", "", "[a.txt,new.txt]" }, { "/windows", "gone.txt", "absent" },
                { "/temp", "left.txt", "absent" } } },
        { "a folder made shows in its parent and holds nothing",
            { { Kind::Listed, "/", "", { folder_entry("WINDOWS") }, {}, "" },
                { Kind::MadeFolder, "/backup", "", { folder_entry("backup") }, {}, "" } },
            { { "/", "BACKUP", "backup D 0" }, { "/backup", "", "[]" }, { "/backup", "logo.sys", "absent" } } },
        { "a file written afresh in a new spelling replaces the old spelling",
            { { Kind::Listed, "/windows", "", { entry("logow.sys", 100) }, {}, "" },
                { Kind::Respelled, "/windows/logow.sys", "", { entry("LOGOW.SYS", 100) }, {}, "" } },
            { { "/windows", "", "[LOGOW.SYS]" }, { "/windows", "logow.sys", "LOGOW.SYS A 100" } } },
        { "the read-only attribute set and cleared, and in a folder not kept left to be asked",
            { { Kind::Listed, "/", "", { entry("logo.sys", 7), folder_entry("WINDOWS") }, {}, "" },
                { Kind::ReadOnly, "/logo.sys", "", {}, {}, "kept" }, { Kind::ReadOnly, "/windows", "", {}, {}, "kept" },
                { Kind::Writable, "/windows", "", {}, {}, "kept" },
                { Kind::ReadOnly, "/other/logo.sys", "", {}, {}, "not kept" } },
            { { "/", "logo.sys", "logo.sys AR 7" }, { "/", "windows", "WINDOWS D 0" }, { "/other", "logo.sys", "ask" } } },
        { "a change that cannot be told drops its folders and those below, and no other",
            { { Kind::Listed, "/", "", { folder_entry("WINDOWS") }, {}, "" }, { Kind::Listed, "/windows", "", windows, {}, "" },
                { Kind::Listed, "/windows/system", "", {}, {}, "" }, { Kind::Listed, "/windowsx", "", {}, {}, "" },
                { Kind::Forget, "", "", {}, { "/windows" }, "" } },
            { { "/windows", "logow.sys", "ask" }, { "/windows/system", "", "ask" }, { "/", "", "[WINDOWS]" },
                { "/windowsx", "", "[]" } } },
        { "a change reaching the root drops everything",
            { { Kind::Listed, "/", "", {}, {}, "" }, { Kind::Listed, "/windows", "", windows, {}, "" },
                { Kind::Forget, "", "", {}, { "/" }, "" } },
            { { "/", "", "ask" }, { "/windows", "logow.sys", "ask" } } },
    };
    // EXPECT_EQ lets the remaining cases run after a failure.
    for (Case const& c : cases)
        EXPECT_EQ(run(c.steps, c.expects), "") << c.what;
}

// The bytes kept follow a rename and go with their folder.
TEST(ContentsCache, FollowsARenameAndGoesWithItsFolder)
{
    win32::ContentsCache contents;
    contents.keep("/windows/~qv1.tmp", "new logo");
    // One folder further down than the renamed file, to show that forgetting "/windows" reaches
    // below its direct files.
    contents.keep("/windows/system/x.dll", "x");
    contents.keep("/logo.sys", "boot");
    // The bytes must be found under the new path only. Left under the old one too, they would
    // answer for a file that is no longer there.
    contents.moved("/windows/~qv1.tmp", "/windows/logow.sys");
    EXPECT_EQ(contents.find("/windows/~qv1.tmp"), nullptr);
    // ASSERT ends the test here on a null pointer, which the next line would otherwise follow.
    ASSERT_NE(contents.find("/windows/logow.sys"), nullptr);
    EXPECT_EQ(*contents.find("/windows/logow.sys"), "new logo");
    contents.forget_under({ "/windows" });
    EXPECT_EQ(contents.find("/windows/logow.sys"), nullptr);
    EXPECT_EQ(contents.find("/windows/system/x.dll"), nullptr);
    // Shows that a file outside the folder is untouched, and that bytes are still kept for it
    // before the step below, so the null pointer at the end can only come from that step.
    ASSERT_NE(contents.find("/logo.sys"), nullptr);
    // A file too big to keep is not kept, and forgets what was kept of it.
    contents.keep("/logo.sys", std::string(3 << 20, 'x'));
    // 3 << 20 is 3145728 bytes. Leaving "boot" in place would be worse than keeping nothing, as a
    // later read would get the bytes from before the write.
    EXPECT_EQ(contents.find("/logo.sys"), nullptr);
}

}
