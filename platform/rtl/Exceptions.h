// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the run-time library's error classes.
//
// Every failure the program meets is one of these, raised by the operation
// that failed and caught only by the application's single error handler,
// which shows Message() in the error report.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace rtl {

class Exception : public std::runtime_error {
public:
    explicit Exception(std::string const& message)
        : std::runtime_error(message)
    {
    }
    // With a detail, which the error report shows beneath the message: why,
    // when the message itself cannot say.
    Exception(std::string const& message, std::string detail)
        : std::runtime_error(message)
        , m_detail(std::move(detail))
    {
    }
    std::string Message() const { return what(); }
    std::string const& Detail() const { return m_detail; }
    // The class's name, as the program names it ("EInOutError").
    virtual char const* ClassName() const { return "Exception"; }

private:
    std::string m_detail;
};

// A checked file call failed; carries the system's error code.
class EInOutError : public Exception {
public:
    // `detail`: what the file layer said of the failure, if anything
    // (win32::Failure's sentence).
    explicit EInOutError(unsigned error_code, std::string detail = {});
    char const* ClassName() const override { return "EInOutError"; }
    unsigned ErrorCode() const { return m_error_code; }

    // "File not found" for 2, ..., "I/O error %d" for a code with no text of its own.
    static std::string MessageFor(unsigned error_code);

private:
    unsigned m_error_code;
};

// Stream errors: a file that cannot be opened or created, a read or a write
// that stops short.
class EStreamError : public Exception {
public:
    using Exception::Exception;
    char const* ClassName() const override { return "EStreamError"; }
};
class EFOpenError : public EStreamError {
public:
    // `detail`: what the file layer said of why (win32::Failure's sentence).
    explicit EFOpenError(std::string const& file_name, std::string detail = {})
        : EStreamError("Cannot open file " + file_name, std::move(detail))
    {
    }
    char const* ClassName() const override { return "EFOpenError"; }
};
class EFCreateError : public EStreamError {
public:
    // `detail`: what the file layer said of why (win32::Failure's sentence).
    explicit EFCreateError(std::string const& file_name, std::string detail = {})
        : EStreamError("Cannot create file " + file_name, std::move(detail))
    {
    }
    char const* ClassName() const override { return "EFCreateError"; }
};
class EReadError : public EStreamError {
public:
    explicit EReadError(std::string detail = {})
        : EStreamError("Stream read error", std::move(detail))
    {
    }
    char const* ClassName() const override { return "EReadError"; }
};
class EWriteError : public EStreamError {
public:
    explicit EWriteError(std::string detail = {})
        : EStreamError("Stream write error", std::move(detail))
    {
    }
    char const* ClassName() const override { return "EWriteError"; }
};

// Memory ran out, as when a file too large to hold is loaded.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory()
        : Exception("Out of memory")
    {
    }
    char const* ClassName() const override { return "EOutOfMemory"; }
};

// A picture file of an unknown kind, or a bitmap that is not valid.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
    char const* ClassName() const override { return "EInvalidGraphic"; }
};

}
