// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - one qemu-storage-daemon showing a disk image as its raw disk.
//
// The daemon opens the image with QEMU's own block layer and exports it
// through FUSE onto a file of the runtime folder (RuntimeFolder.h), which
// then reads and writes as a raw image. It is started as a program of its
// own, with an argument vector and a clean environment, as a child of the
// program's that ends when the program ends, however it ends (the start
// returns once the export is mounted, or failed; the thread that starts it
// must live as long as the daemon, since its end is the parent's end the
// kernel signals). Read-only it shares the image with anyone, taking no
// lock that a virtual machine would meet; writable it takes QEMU's write
// lock, which it cannot get while a virtual machine runs on the image.
// Each start mounts a file of its own in the runtime folder, removed again
// when the daemon stops.
#pragma once

#include "platform/win32/syscalls/FileDescriptor.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace win32 {

// Why FUSE cannot be used here ("/dev/fuse is missing"), or empty when it
// can.
std::string fuse_unusable();

class QemuExport {
public:
    QemuExport() = default;
    ~QemuExport();
    QemuExport(QemuExport const&) = delete;
    QemuExport& operator=(QemuExport const&) = delete;

    // Starts a daemon on the image at `image_path`, whose format QEMU
    // calls `driver` ("qcow2"), read-only or writable. 0, or an errno with
    // `error` what QEMU said, its first line.
    int start(std::string const& image_path, std::string const& driver, bool writable, std::string& error);
    // Stops the daemon, which closes the image as QEMU does (writing out
    // what it keeps) and takes its mount away. 0 or an errno.
    int stop();

    bool running() const { return m_pid > 0; }
    // Whether the daemon still runs; one that is gone (killed, crashed) is
    // cleared away, its mount with it, and the export is stopped. Asked of
    // the mount too, a daemon that is ending (its mount answers nothing,
    // its process not yet gone) is taken for gone.
    bool alive(bool ask_the_mount = false);
    bool writable() const { return running() && m_writable; }
    // The descriptor open on the view, and the raw disk's size.
    int fd() const { return m_view.get(); }
    std::uint64_t size() const { return m_size; }
    // The daemon's process.
    pid_t pid() const { return m_pid; }

private:
    void forget_mount_point();

    std::string m_mount_point;
    FileDescriptor m_view;
    pid_t m_pid = 0;
    bool m_writable = false;
    std::uint64_t m_size = 0;
};

// Stops the daemon `pid` when it is the one exporting onto `mount_point`
// (another process that took its number is left alone), waits for it to
// end, and takes the mount away if it is still there. For the sweep of a
// killed run's views as for the program's own.
void stop_daemon(pid_t pid, std::string const& mount_point);

}
