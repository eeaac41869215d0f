// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the temporary drive map for tests.
#include "platform/win32/testing/TempDrives.h"

#include "platform/win32/Windows.h"
#include "platform/win32/state/CurrentDirectory.h"
#include "platform/win32/state/DriveMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace win32 {

namespace {

// Swaps the layer's drive map and current directories for ones backed by a fresh host folder, and
// swaps the earlier ones back on destruction. The constructor saves the old state before changing
// it and fills m_roots under lower-case letters; later lookups by letter go through root(). Since
// the swapped state lives outside the object, nested objects must be destroyed in reverse order of
// construction.
char lower(char letter)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

}

TempDrives::TempDrives(std::initializer_list<char> letters)
    : m_previous_map(chosen_drive_map())
    , m_previous_directories(saved_current_directories())
{
    std::string pattern = (fs::temp_directory_path() / "quorvane-drives-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the pattern becomes the folder's name. Throwing here
    // leaves the old map in force, as nothing has been changed yet.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder for the drives");
    m_base = pattern;
    for (char letter : letters) {
        std::string const root = m_base + "/" + std::string(1, lower(letter));
        fs::create_directories(root);
        m_roots[lower(letter)] = root;
    }
    use_drive_map(m_roots);
    reset_current_directories();
    // The map is sorted, so without a c: the lowest letter is taken: { 'e', 'd' } starts at "d:\".
    char const first = m_roots.contains('c') || m_roots.empty() ? 'c' : m_roots.begin()->first;
    std::string const start { first, ':', '\\' };
    SetCurrentDirectoryA(start.c_str());
}

TempDrives::~TempDrives()
{
    std::error_code ignored;
    // Folders made read-only by a test must be writable again to be emptied.
    for (auto it = fs::recursive_directory_iterator(m_base, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before the increment that enters the folder, so one closed by a test can still be
        // walked. Links are skipped because the change would reach their targets.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(m_base, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_base, ignored);

    // No saved value means that no map had been chosen, which differs from a map without drives.
    if (m_previous_map)
        use_drive_map(*m_previous_map);
    else
        forget_drive_map();
    restore_current_directories(m_previous_directories);
}

void TempDrives::map_image(std::string const& image, char letter, std::string_view folder) const
{
    // Other temporary drives leave the layer's map but stay in m_roots, so host_path() still
    // reaches their files.
    use_drive_map({ { 'c', image }, { lower(letter), root(letter) } });
    reset_current_directories();
    std::string const current = std::string { letter, ':', '\\' } + std::string(folder);
    EXPECT_TRUE(SetCurrentDirectoryA(current.c_str())) << "cannot make " << current << " the current directory";
}

std::string TempDrives::root(char letter) const
{
    auto const found = m_roots.find(lower(letter));
    if (found == m_roots.end()) {
        ADD_FAILURE() << "drive " << letter << ": is not one of the temporary drives";
        // Still under m_base, so whatever a test writes there after the failure is removed too.
        return m_base + "/unmapped";
    }
    return found->second;
}

std::string TempDrives::host_path(char letter, std::string_view relative) const
{
    return root(letter) + "/" + std::string(relative);
}

void TempDrives::write_file(std::string const& host_path, std::string_view bytes)
{
    fs::path const path(host_path);
    fs::create_directories(path.parent_path());
    std::error_code ignored;
    if (fs::exists(path, ignored))
        make_writable(host_path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << host_path;
}

std::string TempDrives::read_file(std::string const& host_path)
{
    std::ifstream in(host_path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << host_path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDrives::exists(std::string const& host_path)
{
    std::error_code ignored;
    // The link itself is examined, so a dangling one counts as existing; none marks a failed
    // query.
    return fs::symlink_status(host_path, ignored).type() != fs::file_type::not_found
        && fs::symlink_status(host_path, ignored).type() != fs::file_type::none;
}

void TempDrives::make_folder(std::string const& host_path)
{
    fs::create_directories(host_path);
}

void TempDrives::make_read_only(std::string const& host_path)
{
    fs::permissions(host_path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
        fs::perm_options::remove);
}

void TempDrives::make_writable(std::string const& host_path)
{
    // Restores the owner's bit alone: 0666 becomes 0444 in make_read_only(), then 0644 here.
    fs::permissions(host_path, fs::perms::owner_write, fs::perm_options::add);
}

std::vector<std::string> TempDrives::list_folder(std::string const& host_path)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened yields an end iterator, so the loop is skipped and the list
    // stays empty.
    for (auto const& entry : fs::directory_iterator(host_path, error))
        names.push_back(entry.path().filename().string());
    if (error)
        ADD_FAILURE() << "cannot list " << host_path << ": " << error.message();
    std::sort(names.begin(), names.end());
    return names;
}

}
