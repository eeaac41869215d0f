// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - whether a host folder is provably the one read before.
#include "platform/win32/volumes/host/FolderIdentity.h"

#include "platform/win32/syscalls/SysCalls.h"

#include <algorithm>
#include <sys/vfs.h>

namespace win32 {

namespace {

// How much older than the reading a folder's times must be for what was
// read to be kept. Times with a fraction of a second come from the kernel's
// coarse clock, which moves at least every 10 ms; whole seconds may be as
// coarse as the 2 seconds of FAT.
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

// Whether a change made after `info` was taken, at `read_at` or later, is
// sure to give the folder other times.
bool times_settled(struct stat const& info, struct timespec const& read_at)
{
    long long const newest = std::max(nanoseconds_of(info.st_mtim), nanoseconds_of(info.st_ctim));
    bool const whole_seconds = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    long long const step = whole_seconds ? whole_seconds_step_ns : fine_step_ns;
    return newest + step < nanoseconds_of(read_at);
}

}

struct timespec reading_starts()
{
    struct timespec read_at {};
    clock_gettime(CLOCK_REALTIME, &read_at);
    return read_at;
}

bool still_the_folder_read(struct stat const& read, struct stat const& now)
{
    return read.st_dev == now.st_dev && read.st_ino == now.st_ino && same_time(read.st_mtim, now.st_mtim)
        && same_time(read.st_ctim, now.st_ctim) && read.st_size == now.st_size && read.st_nlink == now.st_nlink;
}

bool may_keep_reading(std::string const& folder, struct stat const& info, struct timespec const& read_at)
{
    struct statfs file_system {};
    return times_settled(info, read_at) && sys_calls().statfs(folder.c_str(), &file_system) == 0
        && !stamped_elsewhere(file_system.f_type);
}

}
