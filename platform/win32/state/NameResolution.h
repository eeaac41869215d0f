// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the one step every ...A function starts with: a Windows name
// turned into a volume and a path inside it.
//
// The name is resolved to a full Windows path (Paths.h) against the current
// directories, its drive mapped to a volume (Volume.h: a host folder or a
// disk image), each component converted from the code page to UTF-8 and
// looked up on the volume without regard to case. Components that exist
// take the volume's spelling; a missing last component keeps the spelling
// given, so a new file or folder is made as the caller spelt it.
#pragma once

#include "platform/win32/Failure.h"
#include "platform/win32/Types.h"
#include "platform/win32/volumes/Volume.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace win32 {

enum class NameUse {
    // A file to open, delete, copy or rename: a trailing separator is only
    // allowed after a folder; after anything else the name is invalid (123).
    File,
    // A folder, or a name whose attributes are asked for: a trailing
    // separator is allowed and left for the call to judge.
    Folder,
    // A listing's pattern: the last component may hold '*' and '?' and is
    // not looked up; `host` is then the folder to list.
    Pattern,
    // A file as File, but the last component is looked for only as spelled
    // (FILE_FLAG_POSIX_SEMANTICS): the folder is not read for other
    // spellings of it.
    FileAsSpelled,
};

struct ResolvedName {
    // ERROR_SUCCESS, or why the name has no host path; nothing else holds
    // then. The errors: a null name 87, an empty one 3, a name longer than
    // MAX_PATH 206, a character Windows forbids in names 123, an unmapped
    // drive or a folder on the way missing or a file 3, a drive whose root
    // folder is missing 21 (as a drive with no medium), a folder that cannot
    // be searched 5.
    DWORD error = ERROR_SUCCESS;
    // What the volume said of that error, in the code page (a drive that
    // is a file but not a disk image says what the file is); often empty.
    std::string sentence;
    // The full Windows path in the spelling given, as GetFullPathNameA
    // gives it.
    std::string windows;
    // The volume the drive is.
    std::shared_ptr<Volume> volume;
    // The path on the volume (on a host folder, the host path); for a
    // missing last component, in the spelling given.
    std::string host;
    // The volume's folder that holds it (for a drive's root, the root itself).
    std::string parent_host;
    // The last component as given, in UTF-8; empty for a drive's root.
    std::string given_name;
    bool exists = false;
    bool is_root = false;
    bool trailing_separator = false;
    // The volume's information and Windows attributes, when it exists.
    struct stat info {};
    DWORD attributes = 0;

    // The error with its sentence, as the layer reports it.
    Failure failure() const { return { error, sentence }; }

    bool is_folder() const { return exists && S_ISDIR(info.st_mode); }
    // A FIFO, socket or device: Windows has no such files, and opening one
    // can wait for ever, so the layer refuses them as it refuses what it may
    // not touch.
    bool is_special() const { return exists && !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode); }
    // Read-only on Windows: the owner has no write permission. The layer
    // judges this itself so that the rule holds when the program runs as root.
    bool is_read_only() const { return exists && (info.st_mode & S_IWUSR) == 0; }
};

ResolvedName resolve_name(LPCSTR name, NameUse use);

// Two resolved names that are the same file.
bool same_file(ResolvedName const& a, ResolvedName const& b);

}
