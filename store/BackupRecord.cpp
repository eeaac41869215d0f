// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/BackupRecord.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/functions/WholeFile.h"
#include "platform/win32/rules/LittleEndian.h"
#include "platform/win32/rules/Paths.h"
#include "platform/win32/Windows.h"
#include "store/FileOperations.h"
#include "store/LogoSlots.h"
#include "store/NameList.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <sstream>

namespace store {

using win32::inside;

namespace {

// "name value..." lines, by name.
std::map<std::string, std::string> lines_by_name(std::string const& text)
{
    std::map<std::string, std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        // The records end their lines in "\r\n" and getline takes off only the "\n". A "\r" left
        // on the value would make it differ from a freshly computed one.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first space splits, so a value such as "size sum" stays in one piece. A line
        // without a space is passed over, and of two lines with the same name the later one
        // counts.
        std::size_t const space = line.find(' ');
        if (space != std::string::npos)
            lines[line.substr(0, space)] = line.substr(space + 1);
    }
    return lines;
}

// check_backup_copies compares this text as a whole, so a change to its form would make the copies
// in existing backups count as damaged. The three bytes "abc" give "3 ba7816bf" and the rest of
// the sum.
std::string copy_line(std::string const& bytes)
{
    return std::to_string(bytes.size()) + " " + sha256_hex(bytes);
}

bool is_absent(std::vector<std::string> const& absent, char const* name)
{
    return std::find(absent.begin(), absent.end(), name) != absent.end();
}

// A copy whose record was never made: a bitmap at least as long as its
// header says, which a copy cut short is not.
bool whole_bitmap(std::string const& bytes)
{
    // The length is tested first, so that the reads at 2 and 10 below stay inside the data.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    std::span<std::uint8_t const> const data(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size());
    std::uint32_t const size = win32::read_le32(data, 2);
    std::uint32_t const pixels_at = win32::read_le32(data, 10);
    // Bytes after the stated size are accepted. A header that says 1000 fails on a file of 600
    // bytes and passes on one of 1002.
    return pixels_at >= 54 && size > pixels_at && size <= bytes.size();
}


void write_replacing(std::string const& name, std::string const& text)
{
    std::span<std::uint8_t const> const bytes(reinterpret_cast<std::uint8_t const*>(text.data()), text.size());
    if (!win32::write_whole_file(name, { bytes }, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        raise(failure_of_last_call());
}

}

std::string sha256_hex(std::string const& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any failure of the digest, whatever its cause, is raised as EOutOfMemory. On success length
    // is 32, which makes 64 hex digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw rtl::EOutOfMemory();
    static char const hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

// A logo that is neither listed as absent nor in the folder raises an error, so a record is never
// returned with a gap in it. Lines follow the order of LogoSlots.
std::string copy_record_of(std::string const& folder, std::vector<std::string> const& absent)
{
    std::string record;
    for (auto const& logo : LogoSlots) {
        if (is_absent(absent, logo.backup_name))
            continue;
        auto const bytes = read_file_if_there(inside(folder, logo.backup_name)).checked();
        if (!bytes)
            throw rtl::EInOutError(ERROR_FILE_NOT_FOUND);
        record += std::string(logo.backup_name) + " " + copy_line(*bytes) + "\r\n";
    }
    return record;
}

void check_backup_copies(std::string const& folder, std::vector<std::string> const& absent)
{
    auto const record = read_file_if_there(inside(folder, CopyRecordName)).checked();
    // Whether the record exists, not whether it has lines, picks the test below. An empty record
    // file therefore makes each copy not listed as absent count as differing, instead of falling
    // back to the bitmap test.
    auto const recorded = record ? lines_by_name(*record) : std::map<std::string, std::string>();
    std::vector<std::string> differing;
    for (auto const& logo : LogoSlots) {
        if (is_absent(absent, logo.backup_name))
            continue;
        auto const bytes = read_file_if_there(inside(folder, logo.backup_name)).checked();
        // A copy that is gone is reported along with the changed ones, under the same message.
        if (!bytes) {
            differing.push_back(logo.backup_name);
            continue;
        }
        bool const good = record ? recorded.contains(logo.backup_name) && recorded.at(logo.backup_name) == copy_line(*bytes)
                                 : whole_bitmap(*bytes);
        if (!good)
            differing.push_back(logo.backup_name);
    }
    // Thrown only after all slots have been looked at, so the message names every bad copy, and
    // before the record is written, so that damaged copies do not get sums that would pass next
    // time.
    if (!differing.empty()) {
        bool const one = differing.size() == 1;
        std::string const what = record ? (one ? "is not the copy that was made" : "are not the copies that were made")
                                         : (one ? "is not a whole bitmap" : "are not whole bitmaps");
        throw rtl::Exception("The back-up in " + folder + " is damaged, so nothing of it is restored: " + listed(differing)
                + " " + what,
            "A copy in the back-up folder has been cut short or changed since the back-up was made (a full disk, a "
            "sync tool or a mistake). The logos on the drive are left as they are.");
    }
    // Reached only when each copy that should be there passed the bitmap test. From the next check
    // on, the copies are held to the sizes and sums recorded now.
    if (!record)
        write_new_file(folder, CopyRecordName, copy_record_of(folder, absent)).checked();
}

// No record and a record without this logo give the same answer, nothing. Otherwise it is the sum
// alone, without the size that the copy record puts before it, so it compares with sha256_hex of a
// file's bytes.
std::optional<std::string> last_written(std::string const& folder, std::string const& backup_name)
{
    auto const record = read_file_if_there(inside(folder, WrittenRecordName)).checked();
    if (!record)
        return std::nullopt;
    auto const lines = lines_by_name(*record);
    auto const found = lines.find(backup_name);
    if (found == lines.end())
        return std::nullopt;
    return found->second;
}

// The whole record is read, one entry set and everything written again, so the other logos keep
// their sums. Lines come out sorted by name, and any that lines_by_name passed over are dropped.
void record_written(std::string const& folder, std::string const& backup_name, std::string const& bytes)
{
    auto const record = read_file_if_there(inside(folder, WrittenRecordName)).checked();
    auto lines = record ? lines_by_name(*record) : std::map<std::string, std::string>();
    lines[backup_name] = sha256_hex(bytes);
    std::string text;
    for (auto const& [name, sum] : lines)
        text += name + " " + sum + "\r\n";
    write_replacing(inside(folder, WrittenRecordName), text);
}

}
