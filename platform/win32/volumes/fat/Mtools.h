// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - running the GNU mtools programs on a disk image.
//
// Each program runs as the separate program it is: started with an
// argument vector (never through a shell), with a configuration of the
// layer's own and nothing of the user's environment, so that neither a file
// name nor a setting can change what it does. Its exit status and what it
// wrote are the only answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

// The image a program works on: a descriptor open on the image file and the
// byte offset of the FAT file system inside it. The programs are given it
// as "-i /dev/fd/3@@OFFSET", which takes any offset the file can hold (a
// drive of the configuration file takes none beyond 4 GiB), and see it as
// the drive mtools_drive ("::/windows/logow.sys").
struct MtoolsImage {
    int fd = -1;
    std::uint64_t offset = 0;
};

inline constexpr char const* mtools_drive = "::";

struct MtoolsRun {
    // The exit status; -1 when the program could not be started or did not
    // end by itself.
    int status = -1;
    std::string output;
    std::string errors;
    bool ok() const { return status == 0; }
};

// The descriptor a program may read as "/dev/fd/5": `input_fd` below.
inline constexpr char const* mtools_input = "/dev/fd/5";

// Runs `arguments` (the program's name first; the image's option is put
// after it). The program reads
// `input_fd`, when given, as mtools_input, and writes its standard output
// to `output_fd` when given, else into MtoolsRun::output.
MtoolsRun run_mtools(MtoolsImage const& image, std::vector<std::string> const& arguments, int input_fd = -1,
    int output_fd = -1);

// Runs programs that only read the image side by side, each as
// run_mtools does with no input and its output captured; gives their runs
// in the same order.
std::vector<MtoolsRun> run_mtools_together(MtoolsImage const& image, std::vector<std::vector<std::string>> const& commands);

// Programs that only read the image, started side by side and not yet
// waited for, so that the caller may do other work while they run. Their
// runs, in the order of the commands, come from finish(); programs still
// running when the set goes are waited for then, so that none outlives it.
class MtoolsStarted {
public:
    MtoolsStarted(MtoolsImage const& image, std::vector<std::vector<std::string>> const& commands);
    ~MtoolsStarted();
    MtoolsStarted(MtoolsStarted const&) = delete;
    MtoolsStarted& operator=(MtoolsStarted const&) = delete;
    // Waits for every program; once only.
    std::vector<MtoolsRun> finish();

private:
    struct Programs;
    std::unique_ptr<Programs> m_programs;
};

// The errno that best names why a program failed, from its messages: ENOENT
// for a name not found, ENOTEMPTY, EEXIST, ENOSPC, EACCES, EROFS; EIO for
// anything else.
int errno_of_mtools_failure(MtoolsRun const& run);

}
