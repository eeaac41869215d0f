// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - copies that are scratch data.
//
// CopyFileA writes a copy through to the disk before the copy takes its
// name, since most copies the program makes are of logos and their
// backups, which a crash must not cost. A copy that is only scratch data,
// made to be looked at and thrown away, need not wait for the disk.
#pragma once

#include "platform/win32/Types.h"

namespace win32 {

// Copies as CopyFileA does, with the same rules, results and last errors,
// and a target that is never half written, but leaves the writing to the
// disk to the system.
BOOL copy_scratch_file(LPCSTR existing_name, LPCSTR new_name, BOOL fail_if_exists);

}
