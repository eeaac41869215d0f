// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the bytes of a file as a picture holds them.
//
// A picture's bytes are filled by reading the file straight into them, so
// they are made without being set first: a bitmap of hundreds of megabytes
// is then written once, by the read, instead of zeroed and then read over.
// Large blocks come from the system as they are, in its ordinary pages,
// with no request for huge pages: those are quick to fill while the system
// has them whole, but when memory was just given back in pieces by another
// program the system first gathers and zeroes them, and a load then takes
// ten times as long.
//
// A large file on a drive that offers it is not read at all: its bytes
// are the system's own pages of the file, seen through a view of it
// (platform/win32/functions/FileView.h), which the bytes keep for as long
// as they live.
//
// Compares equal to a std::vector of the same bytes and turns into one, for
// the callers that want a vector.
#pragma once

#include "platform/win32/functions/FileView.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace vcl {

class HeldBytes {
public:
    using value_type = std::uint8_t;
    using const_iterator = std::uint8_t const*;
    using iterator = const_iterator;
    using size_type = std::size_t;

    HeldBytes() = default;
    // `size` bytes whose values are not set: the caller fills them all.
    static HeldBytes unset(std::size_t size)
    {
        HeldBytes bytes;
        if (size > 0)
            bytes.m_bytes.reset(new std::uint8_t[size]);
        bytes.m_size = size;
        bytes.m_data = bytes.m_bytes.get();
        return bytes;
    }
    // The `size` bytes of a view from `offset` on, which are not copied.
    static HeldBytes viewed(std::shared_ptr<win32::FileView const> view, std::size_t offset, std::size_t size)
    {
        HeldBytes bytes;
        bytes.m_data = view->data() + offset;
        bytes.m_size = size;
        bytes.m_view = std::move(view);
        return bytes;
    }
    HeldBytes(HeldBytes&& other) noexcept
        : m_bytes(std::move(other.m_bytes))
        , m_view(std::move(other.m_view))
        , m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    HeldBytes& operator=(HeldBytes&& other) noexcept
    {
        m_bytes = std::move(other.m_bytes);
        m_view = std::move(other.m_view);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }
    HeldBytes(HeldBytes const& other)
        : HeldBytes(unset(other.m_size))
    {
        std::copy(other.begin(), other.end(), m_bytes.get());
    }
    HeldBytes& operator=(HeldBytes const& other)
    {
        if (this != &other)
            *this = HeldBytes(other);
        return *this;
    }

    // Only for bytes made unset, which the caller fills.
    std::uint8_t* data() { return m_bytes.get(); }
    std::uint8_t const* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    std::uint8_t operator[](std::size_t at) const { return m_data[at]; }
    // Whether these are a view's and its file was cut short under it, so
    // that some of them read as zeros instead of what the file held.
    bool cut_short() const { return m_view && m_view->cut_short(); }
    bool is_view() const { return m_view != nullptr; }
    // The view these are of, or null; and where in it they start.
    win32::FileView const* view() const { return m_view.get(); }
    std::size_t view_offset() const { return m_view ? static_cast<std::size_t>(m_data - m_view->data()) : 0; }

    operator std::span<std::uint8_t const>() const { return { begin(), m_size }; }
    operator std::vector<std::uint8_t>() const { return { begin(), end() }; }

    friend bool operator==(HeldBytes const& a, HeldBytes const& b) { return std::ranges::equal(a, b); }
    friend bool operator==(HeldBytes const& a, std::vector<std::uint8_t> const& b) { return std::ranges::equal(a, b); }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::shared_ptr<win32::FileView const> m_view;
    std::uint8_t const* m_data = nullptr;
    std::size_t m_size = 0;
};

}
