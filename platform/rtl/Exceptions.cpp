// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rtl/Exceptions.h"

namespace rtl {

// Builds the error raised for a failed file call: MessageFor is static, so its text is ready
// before the base is constructed, and the number is kept beside it.
EInOutError::EInOutError(unsigned error_code, std::string detail)
    : Exception(MessageFor(error_code), std::move(detail))
    , m_error_code(error_code)
{
}

std::string EInOutError::MessageFor(unsigned error_code)
{
    switch (error_code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    // Code 32, for one, gives "I/O error 32".
    default: return "I/O error " + std::to_string(error_code);
    }
}

}
