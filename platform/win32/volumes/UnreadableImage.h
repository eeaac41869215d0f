// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive whose image file no kind of volume takes: a drive
// with no medium that says why.
#pragma once

#include "platform/win32/volumes/Volume.h"

#include <cerrno>

namespace win32 {

class UnreadableImage final : public Volume {
public:
    UnreadableImage(std::string image_path, std::string problem)
        : m_path(std::move(image_path))
        , m_problem(std::move(problem))
    {
    }

    int root_info(struct stat& /*info*/) override { return ENOMEDIUM; }
    std::string root() const override { return "/"; }
    std::string join(std::string const& folder, std::string const& name) const override
    {
        return folder == "/" ? "/" + name : folder + "/" + name;
    }
    std::string parent_of(std::string const& path) const override
    {
        std::size_t const slash = path.rfind('/');
        return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    VolumeEntry find(std::string const& /*folder*/, std::string const& /*name*/) override
    {
        VolumeEntry entry;
        entry.error_number = ENOMEDIUM;
        return entry;
    }
    int list(std::string const& /*folder*/, std::vector<VolumeEntry>& /*entries*/) override { return ENOMEDIUM; }
    int open(std::string const& /*path*/, int /*flags*/, mode_t /*mode*/, int& /*fd*/) override { return ENOMEDIUM; }
    int flush(int /*fd*/, bool /*written*/) override { return ENOMEDIUM; }
    int close(int /*fd*/, bool /*written*/) override { return ENOMEDIUM; }
    int rename(std::string const& /*from*/, std::string const& /*to*/) override { return ENOMEDIUM; }
    int unlink(std::string const& /*path*/) override { return ENOMEDIUM; }
    int mkdir(std::string const& /*path*/) override { return ENOMEDIUM; }
    int rmdir(std::string const& /*path*/) override { return ENOMEDIUM; }
    int read_all(std::string const& /*path*/, std::string& /*bytes*/) override { return ENOMEDIUM; }
    int copy_within(std::string const& /*source*/, mode_t /*mode*/, std::string const& /*target*/) override
    {
        return ENOMEDIUM;
    }
    int write_into_place(std::string const& /*path*/, std::string const& /*bytes*/, bool /*read_only*/) override
    {
        return ENOMEDIUM;
    }
    std::string identity() const override { return "image:" + m_path; }
    UINT drive_type() override { return DRIVE_FIXED; }
    std::string label() override { return {}; }
    DWORD serial_number() override { return 0; }
    std::string file_system_name() override { return {}; }
    std::string problem() const override { return m_problem; }

private:
    std::string m_path;
    std::string m_problem;
};

}
