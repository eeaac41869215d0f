// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names of recently read host folders, by upper-case form.
#include "platform/win32/volumes/host/NameIndex.h"

#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/rules/Utf8.h"
#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/host/FolderIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <unordered_map>

namespace win32 {

namespace {

// How many folders are kept; the one used longest ago goes first.
constexpr std::size_t kept_folders = 8;

// One folder's index: the stat taken before its listing, and its names grouped under their
// name_key().
struct FolderNames {
    struct stat identity {};
    std::unordered_map<std::string, IndexedName> names;
    // The folder read, held without opening it for reading (O_PATH).
    FileDescriptor handle;
};

// Keeps the indexes in a list, the one used last at the front, with a map from folder to list
// node. Both always hold the same folders. A pointer from find() is good only until its folder is
// forgotten, pushed out or cleared.
class Cache {
public:
    FolderNames const* find(std::string const& folder)
    {
        auto const found = m_by_folder.find(folder);
        if (found == m_by_folder.end())
            return nullptr;
        // Splicing moves the node without copying it, so the iterator in the map stays valid.
        m_order.splice(m_order.begin(), m_order, found->second);
        return &found->second->second;
    }

    void keep(std::string const& folder, FolderNames names)
    {
        // Without this, a folder kept twice would leave an older node in the list that the map no
        // longer reaches.
        forget(folder);
        m_order.emplace_front(folder, std::move(names));
        m_by_folder[folder] = m_order.begin();
        // A ninth folder makes the size 9, above 8, and the back one goes. The map is erased
        // first, since its key is read from the node that pop_back() destroys.
        if (m_order.size() > kept_folders) {
            m_by_folder.erase(m_order.back().first);
            m_order.pop_back();
        }
    }

    void forget(std::string const& folder)
    {
        auto const found = m_by_folder.find(folder);
        if (found == m_by_folder.end())
            return;
        m_order.erase(found->second);
        m_by_folder.erase(found);
    }

    void clear()
    {
        m_by_folder.clear();
        m_order.clear();
    }

    // Not reset by clear(), so the count runs on after the indexes are forgotten.
    std::size_t reads = 0;

private:
    using Entry = std::pair<std::string, FolderNames>;
    std::list<Entry> m_order;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_by_folder;
};

Cache& cache()
{
    static Cache kept;
    return kept;
}

IndexAnswer answer_from(FolderNames const& names, std::string const& key, IndexedName& found)
{
    auto const name = names.names.find(key);
    if (name == names.names.end())
        return IndexAnswer::Absent;
    found = name->second;
    return IndexAnswer::Found;
}

}

IndexAnswer ask_name_index(std::string const& folder, struct stat const& folder_info, std::string const& key,
    IndexedName& found, int& folder_handle)
{
    // Set before any return, so that Unknown always comes with -1.
    folder_handle = -1;
    FolderNames const* names = cache().find(folder);
    if (names == nullptr)
        return IndexAnswer::Unknown;
    if (!still_the_folder_read(names->identity, folder_info)) {
        cache().forget(folder);
        return IndexAnswer::Unknown;
    }
    // Only lent: the index still owns the descriptor, and the caller must not close it. Absent
    // comes with it too.
    folder_handle = names->handle.get();
    return answer_from(*names, key, found);
}

int read_name_index(std::string const& folder, std::string const& key, IndexAnswer& answer, IndexedName& found)
{
    ++cache().reads;
    cache().forget(folder);
    // Taken before the stat and the listing, so that no part of the read comes before it.
    struct timespec const read_at = reading_starts();
    FolderNames names;
    // A failed stat does not fail the read; the names still answer this call but are not kept.
    bool keep = sys_calls().stat(folder.c_str(), &names.identity) == 0;
    DIR* dir = sys_calls().opendir(folder.c_str());
    if (dir == nullptr)
        return errno;
    // A listing that stops short would read what it lacks as not there.
    while (true) {
        // readdir() gives null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        dirent const* listed = sys_calls().readdir(dir);
        if (listed == nullptr) {
            if (int const error_number = errno) {
                sys_calls().closedir(dir);
                return error_number;
            }
            break;
        }
        if (std::strcmp(listed->d_name, ".") == 0 || std::strcmp(listed->d_name, "..") == 0)
            continue;
        // With "Readme" listed before "README", the second finds the key taken, sets `several` and
        // becomes `first`, as 'E' sorts before 'e'. The other order ends the same.
        auto [entry, made] = names.names.try_emplace(name_key(listed->d_name));
        if (made) {
            entry->second.first = listed->d_name;
        } else {
            entry->second.several = true;
            if (entry->second.first > listed->d_name)
                entry->second.first = listed->d_name;
        }
    }
    sys_calls().closedir(dir);
    // Answered before the names are moved into the cache, and whether or not they will be kept.
    answer = answer_from(names, key, found);

    keep = keep && may_keep_reading(folder, names.identity, read_at);
    if (keep) {
        // The handle is kept only for the very folder whose identity was
        // taken; a folder replaced since keeps no index.
        names.handle = FileDescriptor(sys_calls().open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
        struct stat held {};
        keep = names.handle.valid() && sys_calls().fstat(names.handle.get(), &held) == 0
            && held.st_dev == names.identity.st_dev && held.st_ino == names.identity.st_ino;
    }
    if (keep)
        cache().keep(folder, std::move(names));
    return 0;
}

void forget_name_indexes()
{
    cache().clear();
}

std::size_t name_index_reads()
{
    return cache().reads;
}

}
