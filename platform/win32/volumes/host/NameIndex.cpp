// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the names of recently read host folders, by upper-case form.
#include "platform/win32/volumes/host/NameIndex.h"

#include "platform/win32/rules/NameCompare.h"
#include "platform/win32/rules/Utf8.h"
#include "platform/win32/syscalls/SysCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>
#include <sys/vfs.h>
#include <unordered_map>

namespace win32 {

namespace {

// How many folders are kept; the one used longest ago goes first.
constexpr std::size_t kept_folders = 8;

// How much older than the reading a folder's times must be for its index to
// be kept. Times with a fraction of a second come from the kernel's coarse
// clock, which moves at least every 10 ms; whole seconds may be as coarse
// as the 2 seconds of FAT.
constexpr long long fine_step_ns = 50'000'000;
constexpr long long whole_seconds_step_ns = 2'100'000'000;

long long nanoseconds_of(struct timespec const& time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool same_time(struct timespec const& a, struct timespec const& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file systems whose times are stamped by another machine, or by a
// program that may be: NFS, SMB and CIFS, 9p, VirtualBox shared folders,
// AFS, Ceph, FUSE.
bool stamped_elsewhere(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969:
    case 0x517B:
    case 0xFF534D42:
    case 0xFE534D42:
    case 0x01021997:
    case 0x786F4256:
    case 0x5346414F:
    case 0x00C36400:
    case 0x65735546:
        return true;
    default:
        return false;
    }
}

struct FolderNames {
    struct stat identity {};
    std::unordered_map<std::string, IndexedName> names;
};

bool still_the_folder_read(struct stat const& read, struct stat const& now)
{
    return read.st_dev == now.st_dev && read.st_ino == now.st_ino && same_time(read.st_mtim, now.st_mtim)
        && same_time(read.st_ctim, now.st_ctim) && read.st_size == now.st_size && read.st_nlink == now.st_nlink;
}

// Whether a change made after `info` was taken, at `read_at` or later, is
// sure to give the folder other times.
bool times_settled(struct stat const& info, struct timespec const& read_at)
{
    long long const newest = std::max(nanoseconds_of(info.st_mtim), nanoseconds_of(info.st_ctim));
    bool const whole_seconds = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    long long const step = whole_seconds ? whole_seconds_step_ns : fine_step_ns;
    return newest + step < nanoseconds_of(read_at);
}

class Cache {
public:
    FolderNames const* find(std::string const& folder)
    {
        auto const found = m_by_folder.find(folder);
        if (found == m_by_folder.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, found->second);
        return &found->second->second;
    }

    void keep(std::string const& folder, FolderNames names)
    {
        forget(folder);
        m_order.emplace_front(folder, std::move(names));
        m_by_folder[folder] = m_order.begin();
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
    IndexedName& found)
{
    FolderNames const* names = cache().find(folder);
    if (names == nullptr)
        return IndexAnswer::Unknown;
    if (!still_the_folder_read(names->identity, folder_info)) {
        cache().forget(folder);
        return IndexAnswer::Unknown;
    }
    return answer_from(*names, key, found);
}

int read_name_index(std::string const& folder, std::string const& key, IndexAnswer& answer, IndexedName& found)
{
    ++cache().reads;
    cache().forget(folder);
    struct timespec read_at {};
    clock_gettime(CLOCK_REALTIME, &read_at);
    FolderNames names;
    bool keep = sys_calls().stat(folder.c_str(), &names.identity) == 0;
    DIR* dir = sys_calls().opendir(folder.c_str());
    if (dir == nullptr)
        return errno;
    while (dirent const* listed = sys_calls().readdir(dir)) {
        if (std::strcmp(listed->d_name, ".") == 0 || std::strcmp(listed->d_name, "..") == 0)
            continue;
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
    answer = answer_from(names, key, found);

    struct statfs file_system {};
    keep = keep && times_settled(names.identity, read_at) && sys_calls().statfs(folder.c_str(), &file_system) == 0
        && !stamped_elsewhere(file_system.f_type);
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
