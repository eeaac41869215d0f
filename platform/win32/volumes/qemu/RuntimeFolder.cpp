// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the runtime folder of the views and its sweep.
#include "platform/win32/volumes/qemu/RuntimeFolder.h"

#include "platform/win32/syscalls/FileDescriptor.h"
#include "platform/win32/syscalls/ReadWrite.h"
#include "platform/win32/syscalls/SysCalls.h"
#include "platform/win32/volumes/qemu/QemuExport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <utility>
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

// The daemons whose view is a file of the folder, and that file.
std::vector<std::pair<pid_t, std::string>> daemons_exporting_into(std::string const& folder)
{
    std::vector<std::pair<pid_t, std::string>> found;
    DIR* processes = sys_calls().opendir("/proc");
    if (processes == nullptr)
        return found;
    std::string const marker = "\"mountpoint\":\"" + folder + "/";
    while (dirent const* process = sys_calls().readdir(processes)) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9')
            continue;
        std::string command_line;
        if (read_small_file((std::string("/proc/") + process->d_name + "/cmdline").c_str(), command_line) != 0
            || command_line.find("qemu-storage-daemon") == std::string::npos)
            continue;
        std::size_t const at = command_line.find(marker);
        if (at == std::string::npos)
            continue;
        std::size_t const start = at + marker.size() - folder.size() - 1;
        std::size_t const end = command_line.find('"', at + marker.size());
        if (end != std::string::npos)
            found.emplace_back(static_cast<pid_t>(std::atol(process->d_name)), command_line.substr(start, end - start));
    }
    sys_calls().closedir(processes);
    return found;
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
    // Locked under a name no sweep looks at, then put in place: a sweep
    // never sees the file of a living run unlocked.
    std::string const path = folder + "/run-" + std::to_string(self) + ".lock";
    std::string const making = folder + "/making-" + std::to_string(self);
    lock.fd = FileDescriptor(sys_calls().open(making.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!lock.fd.valid() || sys_calls().flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0
        || sys_calls().rename(making.c_str(), path.c_str()) != 0)
        sys_calls().unlink(making.c_str());
}

}

namespace {

std::vector<std::string> names_in(std::string const& folder)
{
    std::vector<std::string> names;
    DIR* listing = sys_calls().opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (dirent const* entry = sys_calls().readdir(listing))
        names.emplace_back(entry->d_name);
    sys_calls().closedir(listing);
    return names;
}

}

void sweep_runtime_folder(std::string const& folder)
{
    std::vector<std::string> names = names_in(folder);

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
    // First every daemon a gone run left, found by the view it exports
    // (one that was still starting when the run was killed has no process
    // file yet), then the mounts and files.
    bool const left_over = std::any_of(names.begin(), names.end(), [&](std::string const& name) {
        pid_t const run = run_of(name);
        return run != 0 && !living.contains(run);
    });
    if (!left_over) {
        for (std::string const& path : gone_locks)
            sys_calls().unlink(path.c_str());
        return;
    }
    // A daemon that was starting goes on in a process of its own: looked
    // for again until none is left.
    for (int round = 0; round < 20; ++round) {
        bool stopped = false;
        for (auto const& [daemon, mount_point] : daemons_exporting_into(folder)) {
            pid_t const run = run_of(mount_point.substr(folder.size() + 1));
            if (run != 0 && !living.contains(run)) {
                stop_daemon(daemon, mount_point);
                stopped = true;
            }
        }
        if (!stopped)
            break;
    }
    // The files as the daemons left them.
    names = names_in(folder);
    for (std::string const& name : names) {
        pid_t const run = run_of(name);
        if (run == 0 || living.contains(run) || !ends_with(name, ".pid"))
            continue;
        sys_calls().unlink((folder + "/" + name).c_str());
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

void leave_runtime_folder()
{
    RunLock& lock = run_lock();
    if (lock.pid != sys_calls().getpid() || !lock.fd.valid())
        return;
    std::string why;
    std::string const& folder = runtime_folder(why);
    // Removed while still locked: a sweep that opened it meanwhile finds
    // it locked, or gone.
    if (!folder.empty())
        sys_calls().unlink((folder + "/run-" + std::to_string(lock.pid) + ".lock").c_str());
    lock.fd.close();
    lock.pid = 0;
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
