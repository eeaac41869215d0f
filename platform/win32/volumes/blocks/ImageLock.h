// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - whether another program holds a disk image.
//
// A running virtual machine keeps its disk image open and usually locked
// (QEMU takes open-file-description locks on it, others flock it); writing
// the FAT under it would corrupt the drive. The layer asks before each
// write.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace win32 {

struct ImageUser {
    // The process, when it could be found (0 otherwise), and its name.
    pid_t pid = 0;
    std::string program;
    // "holds a lock on it" or "has it open for writing".
    std::string how;
    // Nobody was seen, but the check could not see every process that may
    // have the image open for writing: the kernel would not grant this user
    // a lease on it (the image is another user's, or its file system has
    // none), the descriptors of some processes are hidden from this user,
    // and someone else may write the image (it is not this user's, or its
    // group or others may write it). Nobody may be writing it, or a virtual
    // machine of another user may be; the layer cannot tell, so it writes
    // nothing.
    bool cannot_tell = false;
    // With cannot_tell: the look itself failed (the image's information, or
    // a lock probe on it, could not be had), in words (UTF-8), with the
    // system's reason. Empty when the look was made and only hidden
    // processes keep it from an answer.
    std::string look_failed {};
};

// Who else holds the image open on `fd` (which must be open read-only): a
// process with a lock on it (an open-file-description, POSIX or flock
// lock), or one that has it open for writing; or, when that cannot be
// known (hidden processes, or a probe that failed), a user with
// `cannot_tell` set. Nothing only when the look was made and found nobody.
std::optional<ImageUser> image_user(int fd);

// The same while the process `writer` (a program of this one's) has the
// image open for writing and holds its locks on it: another process that
// has it open for writing, or holds an flock on it.
std::optional<ImageUser> image_user_besides(int fd, pid_t writer);

}
