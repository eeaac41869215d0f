// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - how the FAT volume (FatVolume.h) reads ahead: the files an
// operation says it is about to read are asked for folder by folder, each
// folder's questions in one program, all side by side, and the answers
// taken into the folder cache only while the image is unchanged.
#include "platform/win32/volumes/fat/FatVolume.h"

#include "platform/win32/volumes/fat/FatEntry.h"
#include "platform/win32/volumes/fat/FatPaths.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace win32 {

std::optional<std::string> FatVolume::kept_folder(std::vector<std::string> const& spelled)
{
    std::string folder = root();
    for (std::string const& name : spelled) {
        VolumeEntry const* const entry = m_folders.entry(folder, name);
        if (entry == nullptr || !S_ISDIR(entry->info.st_mode))
            return std::nullopt;
        folder = join(folder, entry->name);
    }
    return folder;
}

void FatVolume::expect_reads(std::vector<std::vector<std::string>> const& paths)
{
    // A hint fails nothing: whatever goes wrong here leaves the questions
    // to be asked when they come, each of them then failing or not as it
    // would have. Files open and not yet in the image are left to listing().
    if (!m_open.empty() || !look_at_image())
        return;
    // The names of each folder as spelled, by their length (one pattern
    // matches names of one length). The root is listed whole, as find()
    // lists it, which also tells the spelling of the folders in it.
    std::map<std::pair<std::vector<std::string>, std::size_t>, std::vector<std::string>> wanted;
    for (std::vector<std::string> const& path : paths) {
        std::vector<std::string> const folder(path.begin(), path.end() - 1);
        bool const askable = std::all_of(path.begin(), path.end(), MtoolsCalls::can_ask_for);
        std::optional<std::string> const known = kept_folder(folder);
        // A name already known, there or not, is not asked again.
        if (!askable || (known && m_folders.knows(*known, path.back())))
            continue;
        wanted[{ folder, path.back().size() }].push_back(path.back());
    }
    if (wanted.empty())
        return;
    std::vector<MtoolsFolderAsk> asks;
    std::vector<std::vector<std::string>> spelled;
    bool const root_kept = m_folders.whole(root()) != nullptr;
    bool root_asked = root_kept;
    // The folders below the root first: theirs are the programs that take
    // longest, which start first so.
    for (auto ask = wanted.rbegin(); ask != wanted.rend(); ++ask) {
        auto const& [where, names] = *ask;
        std::string folder = root();
        for (std::string const& name : where.first)
            folder = join(folder, name);
        bool const whole = where.first.empty() && !root_asked;
        root_asked = root_asked || whole;
        asks.push_back({ folder, names, whole });
        spelled.push_back(where.first);
    }
    if (!root_asked) {
        asks.push_back({ root(), {}, true });
        spelled.emplace_back();
    }
    m_ahead_spelled = std::move(spelled);
    m_ahead = m_image.programs().read_ahead(std::move(asks));
}

void FatVolume::settle_read_ahead()
{
    if (!m_ahead)
        return;
    std::unique_ptr<MtoolsReadAhead> const ahead = std::move(m_ahead);
    std::vector<MtoolsFolderAsk> const& asks = ahead->asks();
    std::vector<MtoolsFolderAnswer> const answers = ahead->answers();
    // What the programs said holds only of the image they all read: one
    // changed since they started (by another program) is not taken, and
    // the next look reads it afresh. So is one the look cannot see now.
    // Nothing of this volume's own changed it meanwhile: every call that
    // changes the image looks at it first, which waits for the programs.
    bool changed = false;
    if (!m_image.look(changed) || changed) {
        if (changed)
            forget_everything();
        return;
    }
    for (std::size_t i = 0; i < asks.size(); ++i) {
        if (asks[i].whole && answers[i].whole_error == 0)
            m_folders.listed(root(), cached(answers[i].all, m_image.seen()));
    }
    for (std::size_t i = 0; i < asks.size(); ++i) {
        MtoolsFolderAnswer const& answer = answers[i];
        std::optional<std::string> const folder = kept_folder(m_ahead_spelled[i]);
        // A folder whose spelling is not known (deeper than the root's
        // folders) or whose names' listing failed: its names are asked for
        // when they are needed, and fail then if they fail.
        if (!folder || asks[i].names.empty() || answer.named_error != 0)
            continue;
        std::vector<CachedEntry> const found = cached(answer.named, m_image.seen());
        for (std::string const& name : asks[i].names)
            m_folders.asked_name(*folder, name, found);
        // The bytes of the files, one after the other in the listing's
        // order; copied bytes that are not as many as the files hold are
        // not taken for theirs, and a failed copy leaves the files to be
        // read when they are.
        if (answer.contents_error != 0)
            continue;
        std::uint64_t total = 0;
        for (MtoolsListedEntry const& entry : answer.named)
            total += entry.listed.folder ? 0 : entry.listed.size;
        if (total != answer.contents.size())
            continue;
        std::size_t at = 0;
        for (MtoolsListedEntry const& entry : answer.named) {
            if (entry.listed.folder)
                continue;
            m_contents.keep(join(*folder, entry.listed.name), answer.contents.substr(at, entry.listed.size));
            at += entry.listed.size;
        }
    }
}

}
