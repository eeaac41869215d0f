// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a chosen bitmap known by its start: whether it is a logo is
// told from its headers, colour table and a logo's worth of pixels (a
// run-length stream whole), before the rest of the file is read, and a
// logo is made of it from its rows read one at a time, so that a bitmap of
// hundreds of megabytes is never held whole for either.
#pragma once

#include "logo/LogoCheck.h"
#include "logo/MakeLogo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace store {

class ChosenBitmap {
public:
    // The file's start, when its name and headers make it a bitmap the
    // picture object would load as one that can be drawn; nothing when it
    // would refuse it ("Bitmap image is not valid", or an extension of
    // another kind), so that its load says why. Raises what opening and
    // reading the file raise.
    static std::optional<ChosenBitmap> open(std::string const& file_name);

    // What the check of a logo says of the whole file.
    logo::CheckResult check() const;

    // The whole file, when its start was all of it (a logo's size or
    // less), so that it need not be read again; nothing otherwise.
    std::optional<std::span<std::uint8_t const>> whole() const;

    // The picture's rows, each read from the file when it is asked for: the
    // file is read again, from its start, by each read of the rows, which
    // raises EReadError when the file has changed so that a row is missing.
    logo::PictureRows rows() const;

private:
    std::string m_file_name;
    std::vector<std::uint8_t> m_start;
    std::uint64_t m_size = 0;
    std::uint32_t m_pixel_offset = 0;
    int m_width = 0;
    int m_height = 0;
};

}
