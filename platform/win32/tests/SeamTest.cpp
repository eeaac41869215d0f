// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - no source file of the file layer calls the host but through
// the system-call seam, so that the fault sweep reaches every call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The host calls the layer makes or might make; each has its entry in the
// seam, or would need one.
char const* const host_calls[] = {
    "open", "openat", "creat", "read", "write", "pread", "pwrite", "close", "fsync", "fdatasync", "stat", "lstat",
    "fstat", "fstatat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir", "chmod",
    "fchmod", "opendir", "fdopendir", "readdir", "closedir", "dirfd", "lseek", "fcntl", "flock", "statfs", "fstatfs",
    "statvfs", "access", "faccessat", "realpath", "readlink", "symlink", "link", "getcwd", "chdir", "memfd_create",
    "posix_spawn", "posix_spawnp", "fork", "vfork", "execv", "execve", "execvp", "waitpid", "wait", "getpid",
    "geteuid", "getuid",
    "ftruncate", "truncate", "dup", "dup2", "dup3", "pipe", "pipe2", "mmap", "munmap", "copy_file_range", "sigaction", "ioctl", "utimensat", "fopen", "system",
    "popen", "kill", "getuid", "geteuid", "nanosleep", "usleep", "sleep", "inotify_init1",
    "inotify_add_watch", "fanotify_init",
};

// The text of a source file with its comments and the insides of its
// string and character literals blanked, so that only code is looked at.
std::string code_of(std::string const& text)
{
    std::string code;
    code.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            code += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t const end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
            code += ' ';
        } else if (c == '"' || c == '\'') {
            code += c;
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            code += c;
        } else {
            code += c;
        }
    }
    return code;
}

// The host calls that `source` makes directly: a call's name that no member
// access (".", "->") or class name ("Volume::") comes before, and the C++
// library's own ways to the files.
std::vector<std::string> direct_calls(std::string const& source)
{
    std::string const code = code_of(source);
    std::vector<std::string> found;
    for (char const* name : host_calls) {
        std::regex const call(std::string(R"((^|[^\w.>:])(::)?)") + name + R"(\s*\()");
        if (std::regex_search(code, call))
            found.push_back(name);
    }
    std::regex const library(R"(std::(filesystem|[io]?fstream)\b|\b(FILE\s*\*))");
    if (std::regex_search(code, library))
        found.push_back("the C++ or C library's files");
    return found;
}

std::string joined(std::vector<std::string> const& names)
{
    std::string text;
    for (std::string const& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

TEST(Seam, FindsADirectCallAndLetsACallThroughTheSeamPass)
{
    struct Case {
        char const* code;
        char const* expected;
    };
    Case const cases[] = {
        { "int fd = ::open(path, O_RDONLY);", "open" },
        { "    if (pread(fd, buffer, 512, 0) != 512)", "pread" },
        { "std::ifstream in(name);", "the C++ or C library's files" },
        { "int fd = sys_calls().open(path, O_RDONLY, 0);", "" },
        { "volume->rename(from, to); entry.stat(x);", "" },
        { "int HostVolume::open(std::string const& path, int flags, mode_t mode)", "" },
        { "// ::open(path) in a comment\nchar const* text = \"open(\";", "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(joined(direct_calls(c.code)), c.expected) << c.code;
}

// The seam's own file is the one place that calls the host.
TEST(Seam, NoSourceFileOfTheLayerCallsTheHostDirectly)
{
    std::filesystem::path const layer = QUORVANE_WIN32_SOURCE_DIR;
    std::size_t looked_at = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(layer)) {
        std::filesystem::path const relative = std::filesystem::relative(entry.path(), layer);
        std::string const top = relative.begin()->string();
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp" || top == "tests" || top == "testing"
            || relative == std::filesystem::path("syscalls/SysCalls.cpp"))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        ++looked_at;
        EXPECT_EQ(joined(direct_calls(text.str())), "") << relative.string() << " calls the host directly";
    }
    EXPECT_GT(looked_at, 20u);
}

}
