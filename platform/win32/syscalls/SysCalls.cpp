// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the live system-call table and its test override.
#include "platform/win32/syscalls/SysCalls.h"

#include <array>
#include <cerrno>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <ctime>
#include <memory>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win32 {

namespace {

// The mappings guarded from SIGBUS. The handler reads this table, so it is
// a fixed array of atomics, claimed and given back without a lock.
struct GuardedMapping {
    // Taken first and given back last, so one caller at a time owns the entry while its range is
    // written or cleared.
    std::atomic<bool> claimed { false };
    // Zero marks an entry with no range to match: guarded_at passes over it, whatever its end
    // holds.
    std::atomic<std::uintptr_t> start { 0 };
    // One past the last guarded byte.
    std::atomic<std::uintptr_t> end { 0 };
    // Set by the signal handler and kept until the entry is claimed again, so it can be asked
    // about after the read.
    std::atomic<bool> cut_short { false };
};
// At most 64 mappings are guarded at a time; the next one is refused with ENOSPC.
std::array<GuardedMapping, 64> guarded_mappings;
std::uintptr_t page_size = 4096;
// The action in force before the guard, which on_bus_error hands every fault it does not mend.
struct sigaction bus_error_before {};

// Runs inside the signal handler, where taking a lock could deadlock with the code interrupted, so
// it does nothing but atomic loads.
GuardedMapping* guarded_at(std::uintptr_t address)
{
    for (GuardedMapping& mapping : guarded_mappings) {
        std::uintptr_t const start = mapping.start.load(std::memory_order_acquire);
        if (start != 0 && address >= start && address < mapping.end.load(std::memory_order_acquire))
            return &mapping;
    }
    return nullptr;
}

// A read past the end of a file that was cut short under its mapping: the
// page becomes zeros and the read goes on. Any other SIGBUS is handled as
// it was before the guard was put in place.
void on_bus_error(int signal, siginfo_t* info, void* context)
{
    auto const address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (GuardedMapping* const mapping = guarded_at(address)) {
        // Rounds down to the start of the page, which works because a page size is a power of two:
        // with 4096, address 0x12345 gives 0x12000.
        void* const page = reinterpret_cast<void*>(address & ~(page_size - 1));
        // MAP_FIXED puts the zero page exactly where the missing one was, so the interrupted
        // instruction succeeds when it runs again. The page is private and anonymous, so nothing
        // stored there reaches the file.
        if (::mmap(page, page_size, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
            != MAP_FAILED) {
            // The zeros look like file content to the reader; this flag is the one sign that they
            // are not.
            mapping->cut_short.store(true, std::memory_order_release);
            return;
        }
    }
    // The flag says which of the two handler fields holds the saved function; they may share
    // storage, so it has to be tested before either is called.
    if ((bus_error_before.sa_flags & SA_SIGINFO) != 0 && bus_error_before.sa_sigaction != nullptr) {
        bus_error_before.sa_sigaction(signal, info, context);
    } else if (bus_error_before.sa_handler != SIG_DFL && bus_error_before.sa_handler != SIG_IGN) {
        // SIG_DFL and SIG_IGN are markers and not functions, so neither may be called.
        bus_error_before.sa_handler(signal);
    } else {
        // The fault comes again on return, and then ends the program.
        ::signal(SIGBUS, SIG_DFL);
    }
}

// Gives 0, or -1 with errno set when the table is full. The range is half open: start 0x10000 and
// length 0x2000 cover 0x11fff but not 0x12000.
int guard_mapping(void const* address, size_t length)
{
    static std::once_flag installed;
    // Installing twice would save on_bus_error as its own predecessor, and a fault outside the
    // table would then make it call itself without end.
    std::call_once(installed, [] {
        // Set before the handler is installed, since the handler rounds addresses with it.
        page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        // SA_SIGINFO brings the fault's address; SA_NODEFER leaves SIGBUS deliverable while the
        // handler, or the one it forwards to, is running.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &bus_error_before);
    });
    for (GuardedMapping& mapping : guarded_mappings) {
        // Fresh for each entry: a failed exchange writes the value it found, true, into this
        // variable.
        bool free = false;
        if (mapping.claimed.compare_exchange_strong(free, true)) {
            auto const start = reinterpret_cast<std::uintptr_t>(address);
            // The entry may have served an earlier mapping that was cut short.
            mapping.cut_short.store(false);
            // The end goes in before the start, because a start other than zero is what makes
            // guarded_at use the entry.
            mapping.end.store(start + length, std::memory_order_release);
            mapping.start.store(start, std::memory_order_release);
            return 0;
        }
    }
    // No system call failed here, so errno is set by hand to keep the table's usual way of
    // reporting.
    errno = ENOSPC;
    return -1;
}

// Matches only the exact address given to guard_mapping; one further inside the mapping finds
// nothing.
GuardedMapping* guarded_from(void const* address)
{
    auto const start = reinterpret_cast<std::uintptr_t>(address);
    for (GuardedMapping& mapping : guarded_mappings) {
        if (mapping.start.load(std::memory_order_acquire) == start)
            return &mapping;
    }
    return nullptr;
}

// Entries mostly pass straight through, leaving result and errno as the host's call gave them; the
// ones that differ are noted below.
SysCalls real_sys_calls()
{
    SysCalls calls;
    calls.open = [](char const* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.read = [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); };
    calls.write = [](int fd, void const* buffer, size_t count) { return ::write(fd, buffer, count); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.stat = [](char const* path, struct stat* result) { return ::stat(path, result); };
    calls.lstat = [](char const* path, struct stat* result) { return ::lstat(path, result); };
    calls.rename = [](char const* from, char const* to) { return ::rename(from, to); };
    calls.unlink = [](char const* path) { return ::unlink(path); };
    calls.mkdir = [](char const* path, mode_t mode) { return ::mkdir(path, mode); };
    calls.rmdir = [](char const* path) { return ::rmdir(path); };
    calls.chmod = [](char const* path, mode_t mode) { return ::chmod(path, mode); };
    calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
    calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
    calls.opendir = [](char const* path) { return ::opendir(path); };
    // Null means the end or a failure, so a caller clears errno first to tell them apart, as
    // use_drive_map_folder does.
    calls.readdir = [](DIR* dir) { return ::readdir(dir); };
    calls.closedir = [](DIR* dir) { return ::closedir(dir); };
    calls.fstat = [](int fd, struct stat* result) { return ::fstat(fd, result); };
    calls.fstatat = [](int dir_fd, char const* name, struct stat* result, int flags) {
        return ::fstatat(dir_fd, name, result, flags);
    };
    calls.dirfd = [](DIR* dir) { return ::dirfd(dir); };
    calls.pread = [](int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); };
    calls.lseek = [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); };
    // The host's fcntl takes a variable last argument; the table splits it by type, a number here
    // and a lock record in the next entry.
    calls.fcntl = [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); };
    calls.fcntl_lock = [](int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); };
    calls.flock = [](int fd, int operation) { return ::flock(fd, operation); };
    calls.statfs = [](char const* path, struct statfs* result) { return ::statfs(path, result); };
    calls.access = [](char const* path, int mode) { return ::access(path, mode); };
    calls.openat = [](int dir_fd, char const* name, int flags, mode_t mode) { return ::openat(dir_fd, name, flags, mode); };
    calls.fdopendir = [](int fd) { return ::fdopendir(fd); };
    // The target comes without a closing zero, so callers go by the length returned, as
    // root_of_entry does.
    calls.readlink = [](char const* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); };
    calls.symlink = [](char const* target, char const* link) { return ::symlink(target, link); };
    // With a null buffer the host allocates the result, which is freed here once copied; failure
    // gives an empty string.
    calls.realpath = [](char const* path) {
        std::unique_ptr<char, decltype(&std::free)> const resolved(::realpath(path, nullptr), &std::free);
        return resolved ? std::string(resolved.get()) : std::string();
    };
    calls.getcwd = [] {
        std::unique_ptr<char, decltype(&std::free)> const cwd(::getcwd(nullptr, 0), &std::free);
        return cwd ? std::string(cwd.get()) : std::string();
    };
    calls.memfd_create = [](char const* name, unsigned int flags) { return ::memfd_create(name, flags); };
    calls.getpid = [] { return ::getpid(); };
    calls.geteuid = [] { return ::geteuid(); };
    // Unlike its neighbours, this gives the error number as its result and not -1 with errno.
    calls.spawn = [](pid_t* pid, char const* file, posix_spawn_file_actions_t const* actions,
                      posix_spawnattr_t const* attributes, char* const argv[], char* const envp[]) {
        return ::posix_spawnp(pid, file, actions, attributes, argv, envp);
    };
    calls.waitpid = [](pid_t pid, int* status, int options) { return ::waitpid(pid, status, options); };
    calls.kill = [](pid_t pid, int signal) { return ::kill(pid, signal); };
    calls.getuid = [] { return ::getuid(); };
    calls.inotify_init1 = [](int flags) { return ::inotify_init1(flags); };
    calls.inotify_add_watch = [](int fd, char const* path, uint32_t mask) { return ::inotify_add_watch(fd, path, mask); };
    calls.copy_file_range = [](int from_fd, off_t* from_offset, int to_fd, off_t* to_offset, size_t length,
                                unsigned flags) {
        return ::copy_file_range(from_fd, from_offset, to_fd, to_offset, length, flags);
    };
    calls.mmap = [](void* address, size_t length, int protection, int flags, int fd, off_t offset) {
        return ::mmap(address, length, protection, flags, fd, offset);
    };
    calls.munmap = [](void* address, size_t length) { return ::munmap(address, length); };
    calls.guard_mapping = guard_mapping;
    // False also for an address that is not guarded, so it has to be asked before unguard_mapping.
    calls.mapping_cut_short = [](void const* address) {
        GuardedMapping const* const mapping = guarded_from(address);
        return mapping != nullptr && mapping->cut_short.load(std::memory_order_acquire);
    };
    calls.unguard_mapping = [](void const* address) {
        if (GuardedMapping* const mapping = guarded_from(address)) {
            // The start is cleared first, to stop the handler matching, and the claim last, so
            // that no new owner's range is wiped. The memory itself stays mapped.
            mapping->start.store(0, std::memory_order_release);
            mapping->end.store(0, std::memory_order_release);
            mapping->claimed.store(false, std::memory_order_release);
        }
    };
    calls.sleep = [](long microseconds) {
        // Split because the nanosecond part must stay below one second: 2500000 becomes 2 seconds
        // and 500000000 nanoseconds. A signal can end the wait early, and the rest is not slept.
        struct timespec const wait { microseconds / 1000000, (microseconds % 1000000) * 1000 };
        return ::nanosleep(&wait, nullptr);
    };
    return calls;
}

}

// The reference is to the one shared table, built on first use; an entry replaced through it
// changes the call for all later users.
SysCalls& sys_calls()
{
    static SysCalls live = real_sys_calls();
    return live;
}

ScopedSysCalls::ScopedSysCalls()
    : m_saved(sys_calls())
{
}

ScopedSysCalls::~ScopedSysCalls()
{
    // Puts back the whole table, whichever entries were replaced. Nested scopes must end in
    // reverse order, as locals do, for the outer one's replacements to return.
    sys_calls() = m_saved;
}

}
