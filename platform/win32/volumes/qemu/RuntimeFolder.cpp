// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the runtime folder of the views and its sweep.
#include "platform/win32/volumes/qemu/RuntimeFolder.h"

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/qemu/QemuExport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <vector>

namespace win32 {

namespace {

std::string folder_path()
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/quorvane";
    char const* temporary = std::getenv("TMPDIR");
    std::string const base = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    return base + "/quorvane-" + std::to_string(sys_calls().getuid());
}

// The folder, made when missing; refused when it is not a folder of this
// user's that only this user may enter.
std::string make_folder(std::string& why)
{
    std::string const path = folder_path();
    if (sys_calls().mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "its folder " + path + " cannot be made (" + std::strerror(errno) + ")";
        return {};
    }
    struct stat info {};
    if (sys_calls().lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != sys_calls().getuid()
        || (info.st_mode & 0077) != 0) {
        why = "its folder " + path + " is not a folder of yours that only you may open";
        return {};
    }
    return path;
}

// The run that made a file of the folder: the number its name starts with.
pid_t run_of(std::string const& name)
{
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    if (digits == 0 || digits >= name.size() || name[digits] != '-')
        return 0;
    return static_cast<pid_t>(std::atol(name.substr(0, digits).c_str()));
}

bool ends_with(std::string const& text, std::string const& end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lock this run holds on its own file while it lives.
struct RunLock {
    pid_t pid = 0;
    FileDescriptor fd;
};

RunLock& run_lock()
{
    static RunLock lock;
    return lock;
}

void take_run_lock(std::string const& folder)
{
    RunLock& lock = run_lock();
    pid_t const self = sys_calls().getpid();
    // A process forked from a run is a run of its own.
    if (lock.pid == self)
        return;
    lock.fd.close();
    lock.pid = self;
    std::string const path = folder + "/run-" + std::to_string(self) + ".lock";
    lock.fd = FileDescriptor(sys_calls().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.fd.valid())
        sys_calls().flock(lock.fd.get(), LOCK_EX | LOCK_NB);
}

}

void sweep_runtime_folder(std::string const& folder)
{
    DIR* listing = sys_calls().opendir(folder.c_str());
    if (listing == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent const* entry = sys_calls().readdir(listing))
        names.emplace_back(entry->d_name);
    sys_calls().closedir(listing);

    pid_t const self = sys_calls().getpid();
    // The runs that still hold their lock.
    std::set<pid_t> living = { self };
    std::vector<std::string> gone_locks;
    for (std::string const& name : names) {
        if (name.compare(0, 4, "run-") != 0 || !ends_with(name, ".lock"))
            continue;
        auto const pid = static_cast<pid_t>(std::atol(name.c_str() + 4));
        if (pid == self)
            continue;
        std::string const path = folder + "/" + name;
        FileDescriptor const lock(sys_calls().open(path.c_str(), O_RDWR | O_CLOEXEC, 0));
        if (lock.valid() && sys_calls().flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            living.insert(pid);
        else
            gone_locks.push_back(path);
    }
    // First every daemon a gone run left, then the mounts and files.
    for (std::string const& name : names) {
        pid_t const run = run_of(name);
        if (run == 0 || living.contains(run) || !ends_with(name, ".pid"))
            continue;
        std::string const stem = folder + "/" + name.substr(0, name.size() - 4);
        std::string pid_text;
        if (read_small_file((stem + ".pid").c_str(), pid_text) == 0)
            stop_daemon(static_cast<pid_t>(std::atol(pid_text.c_str())), stem + ".disk");
        sys_calls().unlink((stem + ".pid").c_str());
    }
    for (std::string const& name : names) {
        pid_t const run = run_of(name);
        if (run == 0 || living.contains(run) || !ends_with(name, ".disk"))
            continue;
        std::string const path = folder + "/" + name;
        stop_daemon(0, path);
        sys_calls().unlink(path.c_str());
    }
    for (std::string const& path : gone_locks)
        sys_calls().unlink(path.c_str());
}

std::string const& runtime_folder(std::string& why)
{
    static std::string folder;
    static std::string failure;
    static bool looked = false;
    if (!looked) {
        looked = true;
        folder = make_folder(failure);
        if (!folder.empty()) {
            take_run_lock(folder);
            sweep_runtime_folder(folder);
        }
    } else if (!folder.empty()) {
        take_run_lock(folder);
    }
    why = failure;
    return folder;
}

}
