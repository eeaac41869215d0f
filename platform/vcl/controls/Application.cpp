// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the application: its forms, its message loop and its single
// error handler.
#include "platform/vcl/controls/Application.h"

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/controls/ApplicationTitle.h"
#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/ReportBox.h"
#include "platform/vcl/controls/ToolkitOptions.h"
#include "platform/win32/rules/CodePage.h"

#include <FL/Fl.H>
#include <FL/Fl_Image.H>
#include <FL/x.H>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication()
    : Title(application_title(executable_name()))
{
    if (Application)
        throw std::logic_error("one application at a time");
    Application = this;
    KeepToolkitOptionsInMemory();
    InstallWindowsLook();
    InstallApplicationFonts();
    // Window managers group the windows, and desktop entries find them, by
    // this class name.
    static std::string window_class;
    window_class = win32::utf8_from_code_page(Title);
    if (!window_class.empty())
        Fl_Window::default_xclass(window_class.c_str());
}

TApplication::~TApplication()
{
    while (!m_forms.empty()) {
        m_forms.back().forget();
        m_forms.pop_back();
    }
    Fl_Window::default_icons(nullptr, 0);
    Application = nullptr;
}

void TApplication::add_form(std::unique_ptr<TForm> form, std::function<void()> forget)
{
    m_forms.push_back({ std::move(form), std::move(forget) });
}

void TApplication::Run()
{
    ShowMainForm();
    while (!m_terminated && Fl::first_window())
        Fl::wait();
}

void TApplication::ShowMainForm()
{
    if (TForm* main = MainForm())
        main->Show();
}

void TApplication::Terminate()
{
    m_terminated = true;
}

void TApplication::SetIcon(PixelImage const& icon)
{
    // FLTK keeps a copy of its own.
    Fl_RGB_Image const image(icon.rgba.data(), icon.width, icon.height, 4);
    Fl_Window::default_icon(&image);
}

void TApplication::HandleException(rtl::Exception const& error)
{
    // A period always follows the message, even one that ends in a period.
    // Beneath it stands the error's own detail: why, in the words of the
    // file layer that failed (win32::Failure's sentence) or of the step.
    TReportBox box(win32::utf8_from_code_page(error.Message() + "."), win32::utf8_from_code_page(Title),
        win32::utf8_from_code_page(error.Detail()));
    box.ShowModal();
}

bool OpenDisplay()
{
    KeepToolkitOptionsInMemory();
    if (fl_display)
        return true;
    errno = 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    fl_open_display(display);
    return true;
}

std::string DisplayName()
{
    return XDisplayName(nullptr);
}

}
