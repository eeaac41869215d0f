// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a drive that is a host folder.
//
// A thin layer over the host's own calls (through the system-call seam) and
// the case-insensitive lookup of HostLookup.h.
#pragma once

#include "platform/win32/volumes/Volume.h"

#include <optional>

namespace win32 {

class HostVolume final : public Volume {
public:
    explicit HostVolume(std::string root);
    // A volume whose root's information was taken just now: the first
    // root_info() gives it rather than taking it again.
    HostVolume(std::string root, struct stat const& root_info_now);

    int root_info(struct stat& info) override;
    // A root that is not there, or is no folder: named, with what to do.
    std::string problem() const override { return m_problem; }
    std::string root() const override { return m_root; }
    std::string join(std::string const& folder, std::string const& name) const override;
    std::string parent_of(std::string const& path) const override;
    VolumeEntry find(std::string const& folder, std::string const& name) override;
    VolumeEntry find(std::string const& folder, struct stat const& folder_info, std::string const& name) override;
    VolumeEntry find_as_spelled(std::string const& folder, std::string const& name) override;
    int list(std::string const& folder, std::vector<VolumeEntry>& entries) override;
    int list(std::string const& folder, std::function<bool(std::string_view)> const& wanted, bool folders_only,
        std::vector<VolumeEntry>& entries) override;
    int list_names(std::string const& folder, std::shared_ptr<FolderNames const>& names) override;
    int open(std::string const& path, int flags, mode_t mode, int& fd) override;
    int flush(int fd, bool written) override;
    int close(int fd, bool written) override;
    int map(int fd, std::size_t length, void*& view) override;
    int rename(std::string const& from, std::string const& to) override;
    int unlink(std::string const& path) override;
    int mkdir(std::string const& path) override;
    int rmdir(std::string const& path) override;
    int set_read_only(std::string const& path, struct stat const& info, bool read_only) override;
    int flush_folder(std::string const& path) override;
    int read_all(std::string const& path, std::string& bytes) override;
    int copy_within(std::string const& source, mode_t source_mode, std::string const& target) override;
    int write_into_place(std::string const& path, std::string const& bytes, bool read_only) override;
    std::string identity() const override { return {}; }
    UINT drive_type() override;
    std::string label() override;
    DWORD serial_number() override;
    std::string file_system_name() override;

private:
    std::string m_root;
    std::optional<struct stat> m_root_info_now;
    std::string m_problem;
};

}
