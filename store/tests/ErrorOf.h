// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what a step of the store's tests reported: the message of the
// error it raised, or "<none>" when it raised nothing.
#pragma once

#include "platform/rtl/Exceptions.h"

#include <functional>
#include <string>

namespace store::tests {

inline std::string const NoError = "<none>";

inline std::string error_of(std::function<void()> const& step)
{
    try {
        step();
    } catch (rtl::Exception const& error) {
        return error.Message();
    }
    return NoError;
}

// What the report shows beneath the message of the error `step` raised:
// its detail; "<none>" when it raised nothing.
inline std::string detail_of(std::function<void()> const& step)
{
    try {
        step();
    } catch (rtl::Exception const& error) {
        return error.Detail();
    }
    return NoError;
}

}
