// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - making container images with qemu-img, and reading them back.
#include "platform/win32/testing/ContainerImages.h"

#include "platform/win32/volumes/qemu/QemuExport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace win32::testing {

namespace {

void expect_ran(std::vector<std::string> const& arguments, std::string const& folder = {})
{
    std::string output;
    EXPECT_EQ(run_program(arguments, &output, {}, folder), 0) << arguments.front() << ": " << output;
}

std::string absolute(std::string const& path)
{
    return std::filesystem::absolute(path).string();
}

// QEMU opens the files an image names by a relative name (a data file)
// from the folder it runs in, as a virtual machine is started from the
// image's folder: its tools run there.
std::string folder_of(std::string const& image)
{
    return std::filesystem::absolute(image).parent_path().string();
}

char const* subformat_of(ContainerKind kind)
{
    switch (kind) {
    case ContainerKind::VmdkSparse: return "monolithicSparse";
    case ContainerKind::VmdkStreamOptimised: return "streamOptimized";
    case ContainerKind::VmdkSplit: return "twoGbMaxExtentSparse";
    case ContainerKind::VmdkFlat: return "monolithicFlat";
    case ContainerKind::DynamicVhd: return "dynamic";
    // Null tells make_container to leave the "-o" option out.
    default: return nullptr;
    }
}

}

char const* name_of(ContainerKind kind)
{
    switch (kind) {
    case ContainerKind::Qcow2: return "Qcow2";
    case ContainerKind::Qcow2OverBacking: return "Qcow2OverBacking";
    case ContainerKind::DynamicVhd: return "DynamicVhd";
    case ContainerKind::Vhdx: return "Vhdx";
    case ContainerKind::Vdi: return "Vdi";
    case ContainerKind::VmdkSparse: return "VmdkSparse";
    case ContainerKind::VmdkStreamOptimised: return "VmdkStreamOptimised";
    case ContainerKind::VmdkSplit: return "VmdkSplit";
    case ContainerKind::VmdkFlat: return "VmdkFlat";
    case ContainerKind::Qed: return "Qed";
    case ContainerKind::QcowV1: return "QcowV1";
    case ContainerKind::Parallels: return "Parallels";
    case ContainerKind::Qcow2WithDataFile: return "Qcow2WithDataFile";
    }
    return "?";
}

char const* format_of(ContainerKind kind)
{
    switch (kind) {
    case ContainerKind::Qcow2:
    case ContainerKind::Qcow2OverBacking:
    case ContainerKind::Qcow2WithDataFile: return "qcow2";
    case ContainerKind::QcowV1: return "qcow";
    case ContainerKind::Parallels: return "parallels";
    case ContainerKind::DynamicVhd: return "vpc";
    case ContainerKind::Vhdx: return "vhdx";
    case ContainerKind::Vdi: return "vdi";
    case ContainerKind::Qed: return "qed";
    default: return "vmdk";
    }
}

void make_container(DiskImage const& raw, std::string const& path, ContainerKind kind)
{
    std::filesystem::remove(path);
    std::vector<std::string> convert = { "qemu-img", "convert", "-f", "raw", "-O", format_of(kind) };
    if (char const* subformat = subformat_of(kind)) {
        convert.push_back("-o");
        convert.push_back(std::string("subformat=") + subformat);
    }
    if (kind == ContainerKind::Qcow2OverBacking) {
        // The disk as made is the backing file; the image holds what
        // changes after.
        std::string const base = path + ".base.qcow2";
        convert.push_back(raw.path());
        convert.push_back(base);
        expect_ran(convert);
        expect_ran({ "qemu-img", "create", "-q", "-f", "qcow2", "-b", std::filesystem::path(base).filename().string(), "-F",
            "qcow2", path });
        return;
    }
    if (kind == ContainerKind::Qcow2WithDataFile) {
        // Made from the image's folder, so that the name it keeps of its
        // data file is relative to it.
        std::filesystem::path const image(std::filesystem::absolute(path));
        std::string const data = image.filename().string() + ".data";
        std::filesystem::remove(image.parent_path() / data);
        std::string command = "cd '" + image.parent_path().string() + "' && qemu-img convert -f raw -O qcow2 -o data_file="
            + data + ",data_file_raw=on '" + std::filesystem::absolute(raw.path()).string() + "' '"
            + image.filename().string() + "'";
        expect_ran({ "sh", "-c", command });
        return;
    }
    convert.push_back(raw.path());
    convert.push_back(path);
    expect_ran(convert);
}

std::string qemu_check(std::string const& path, ContainerKind kind, bool shared)
{
    std::string output;
    std::vector<std::string> arguments = { "qemu-img", "check", "-f", format_of(kind), absolute(path) };
    if (shared)
        arguments.insert(arguments.begin() + 2, "-U");
    int const status = run_program(arguments, &output, {}, folder_of(path));
    // Formats qemu-img cannot check say so; they have nothing to find wrong.
    if (status == 0 || output.find("does not support checks") != std::string::npos)
        return "0";
    return std::to_string(status) + " " + output;
}

DiskImage converted(std::string const& container, ContainerKind kind, DiskImage const& model, std::string const& raw_path)
{
    std::filesystem::remove(raw_path);
    expect_ran({ "qemu-img", "convert", "-U", "-f", format_of(kind), "-O", "raw", absolute(container), absolute(raw_path) },
        folder_of(container));
    return DiskImage::seen_at(model, raw_path);
}

RawView::RawView(std::string const& container, ContainerKind kind, DiskImage const& model, std::string mount_point)
    : m_mount_point(std::move(mount_point))
    , m_pid_file(m_mount_point + ".pid")
    , m_disk(DiskImage::seen_at(model, m_mount_point))
{
    { std::ofstream create(m_mount_point); }
    std::string const file = std::filesystem::absolute(container).string();
    std::string output;
    int const status = run_program({ "qemu-storage-daemon", "--daemonize", "--pidfile", absolute(m_pid_file), "--blockdev",
                                       "driver=file,node-name=file,read-only=on,force-share=on,filename=" + file,
                                       "--blockdev",
                                       std::string("driver=") + format_of(kind)
                                           + ",node-name=disk,file=file,read-only=on,force-share=on",
                                       "--export", "type=fuse,id=view,node-name=disk,writable=off,mountpoint=" + absolute(m_mount_point) },
        &output, {}, folder_of(container));
    EXPECT_EQ(status, 0) << output;
    if (status == 0) {
        std::ifstream in(m_pid_file);
        in >> m_pid;
    }
}

RawView::~RawView()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Gone once its process is (a zombie has let its locks go): until
        // then its lock would tell the layer that the image is in use.
        for (int i = 0; i < 10000; ++i) {
            // The daemon has detached and is no child of the test, so waitpid cannot wait for it
            // and its state is read from /proc instead.
            std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // The program's name stands in parentheses and may itself hold a ')', so the last one
            // is sought. In "12 (name) S 1" the state letter is two places after it. A process
            // that is gone leaves the text empty, which ends the wait too.
            std::size_t const name_end = text.rfind(')');
            if (name_end == std::string::npos || name_end + 2 >= text.size() || text[name_end + 2] == 'Z')
                break;
            // With 10000 rounds the wait is given up after about ten seconds at the least.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The mount goes with the daemon, so the plain file beneath is removed only after the wait.
    std::filesystem::remove(m_mount_point);
}

std::string why_no_fuse()
{
    // Only a system without /dev/fuse (a container that leaves it out) is
    // a reason to leave these tests out: with it, the programs scripts/
    // setup.sh installs are expected, and their absence fails the tests.
    if (std::filesystem::exists("/dev/fuse"))
        return {};
    return fuse_unusable();
}

}
