// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Report.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <new>

namespace store {

namespace {

// The message and the detail of a kept failure, always an rtl::Exception.
struct Said {
    std::string message;
    std::string detail;
};

Said said_by(std::exception_ptr const& failure)
{
    // An exception_ptr cannot be looked into, so it is thrown again to be read. There is no branch
    // for other classes: this relies on attempt keeping rtl::Exceptions alone.
    try {
        std::rethrow_exception(failure);
    } catch (rtl::Exception const& error) {
        return { error.Message(), error.Detail() };
    }
}

}

bool Report::attempt(std::function<void()> const& step)
{
    // An exception of a class not caught below is not kept: it leaves attempt and ends the
    // operation.
    try {
        step();
        return true;
    } catch (rtl::Exception const&) {
        m_failures.push_back(std::current_exception());
    } catch (std::bad_alloc const&) {
        // Converted so that the list holds one family of errors, which said_by and raise count on.
        m_failures.push_back(std::make_exception_ptr(rtl::EOutOfMemory()));
    }
    return false;
}

std::string Report::message() const
{
    std::vector<std::string> messages;
    for (std::exception_ptr const& failure : m_failures) {
        std::string const text = said_by(failure).message;
        if (std::find(messages.begin(), messages.end(), text) == messages.end())
            messages.push_back(text);
    }
    std::string joined;
    // No period at the end, as the report box adds one: "A" and "B" give "A. B".
    for (std::string const& text : messages)
        joined += (joined.empty() ? "" : ". ") + text;
    return joined;
}

std::string Report::detail() const
{
    std::string details;
    for (std::exception_ptr const& failure : m_failures) {
        std::string const detail = said_by(failure).detail;
        // Looked for within the joined text, so a detail that is part of one already listed is
        // left out too.
        if (!detail.empty() && details.find(detail) == std::string::npos)
            details += (details.empty() ? "" : "\n") + detail;
    }
    return details;
}

void Report::note(std::string text)
{
    // An empty text adds nothing, so m_notes is empty exactly when there is nothing to tell.
    if (!text.empty())
        m_notes += (m_notes.empty() ? "" : " ") + text;
}

void Report::raise() const
{
    if (m_failures.empty()) {
        if (m_notes.empty())
            return;
        // The report box ends its message with a period of its own.
        std::string message = m_notes;
        if (message.back() == '.')
            message.pop_back();
        throw rtl::Exception(message);
    }
    // Thrown as the same object, so a handler still sees its own class and code.
    if (m_failures.size() == 1 && m_notes.empty())
        std::rethrow_exception(m_failures.front());
    std::string details = detail();
    if (!m_notes.empty())
        details += (details.empty() ? "" : "\n") + m_notes;
    if (m_failures.size() == 1) {
        // One failure keeps its class and code, with the notes beneath.
        try {
            std::rethrow_exception(m_failures.front());
        } catch (rtl::EInOutError const& error) {
            throw rtl::EInOutError(error.ErrorCode(), details);
        } catch (rtl::Exception const& error) {
            throw rtl::Exception(error.Message(), details);
        }
    }
    // One error cannot carry several codes, so here the texts alone survive.
    throw rtl::Exception(message(), details);
}

}
