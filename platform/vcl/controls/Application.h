// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the application: its forms, its message loop and its single
// error handler.
//
// One TApplication lives for the run (Application points at it). It owns
// the forms it creates, in creation order; the first is the main form,
// which the message loop shows first and whose closing ends the run. Every
// run-time error that an event handler raises comes to HandleException,
// which reports it in a box of its own and lets the loop go on.
#pragma once

#include "platform/vcl/controls/Form.h"
#include "platform/vcl/graphics/PixelImage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rtl {
class Exception;
}

namespace vcl {

class TApplication {
public:
    // Sets up FLTK with the look and the fonts of Windows 95; the title
    // comes from the executable's name.
    TApplication();
    // Destroys the forms, the last created first.
    ~TApplication();
    TApplication(TApplication const&) = delete;
    TApplication& operator=(TApplication const&) = delete;

    // Creates a form and keeps it for the run; `reference` points at it
    // until the application ends.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        add_form(std::move(form), [&reference] { reference = nullptr; });
    }

    TForm* MainForm() const { return m_forms.empty() ? nullptr : m_forms.front().form.get(); }

    // Shows the main form, then runs the message loop until the
    // application terminates.
    void Run();
    // The first step of Run: shows the main form, which raises its first
    // activation.
    void ShowMainForm();
    // Ends the message loop at its next turn.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // The end of the run asked for from outside: SIGTERM (a log-out,
    // kill), SIGHUP (the terminal closed), SIGINT (Ctrl+C), the main
    // window destroyed by another program, or the X connection lost. The
    // main form closes as by Exit, running its close-down (an error in it
    // is not shown, since nobody may be there to dismiss it), every window
    // and box still open is hidden, and the loop ends. Signals come in
    // through the message loop, never in the signal handler.
    void CloseFromOutside();

    // Captions the error reports; in the system code page.
    std::string Title;

    // The icon every window shows, set before any is shown.
    void SetIcon(PixelImage const& icon);

    // The single handler for an error raised out of an event handler: the
    // report box, modal, with the error's message followed by "." and the
    // title as its caption; below them, the error's detail (for a file
    // call, the sentence the file layer made for that very failure).
    // Returns when the box is dismissed.
    void HandleException(rtl::Exception const& error);

private:
    struct OwnedForm {
        std::unique_ptr<TForm> form;
        std::function<void()> forget;
    };
    void add_form(std::unique_ptr<TForm> form, std::function<void()> forget);

    std::vector<OwnedForm> m_forms;
    bool m_terminated = false;
    bool m_closing_from_outside = false;
};

// The application of this run, or null before it starts and after it ends.
extern TApplication* Application;

// Opens the X display that DISPLAY names, for every window of the run;
// false when there is none. DisplayName() names it for a message. An X
// error on a window another program destroyed is the program's to
// expect, not a failure; the loss of the connection ends the run through
// CloseFromOutside.
bool OpenDisplay();
std::string DisplayName();

}
