// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - what one operation of the logo store reports.
//
// An operation (the start-up, a confirm, a restore, the close-down) is a
// short sequence of steps; some of them do not depend on each other (each
// preview is loaded whatever happened to the others, the previews whatever
// happened to the confirm's writes), so a step's failure is kept while those
// go on, and the operation ends with one report of everything that failed.
// Memory running out is kept as EOutOfMemory; the other failures are the
// run-time library's errors, kept as they were raised.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace store {

class Report {
public:
    // Runs `step` and keeps what it raises; gives whether it ran through.
    bool attempt(std::function<void()> const& step);
    bool failed() const { return !m_failures.empty(); }
    // The messages of what failed, in order, each once, joined as one
    // sentence: "Cannot create file c:\windows\logos.sys. Bitmap image is
    // not valid". Empty when nothing failed.
    std::string message() const;
    // Their details (what the file layer said of each), each once, one a
    // line. Empty when none has one.
    std::string detail() const;
    // Raises nothing when nothing failed; one failure as it was raised;
    // several as one error with the joined message and their details, one
    // a line, beneath.
    void raise() const;
    // Something the user must be told though nothing failed, as a logo
    // kept before it was written over: beneath the report of what failed,
    // or the report itself when nothing did.
    void note(std::string text);

private:
    std::vector<std::exception_ptr> m_failures;
    std::string m_notes;
};

}
