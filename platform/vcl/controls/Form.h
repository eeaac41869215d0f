// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a window of the program.
//
// A form is built in its constructor: its controls are created, in order,
// at their client coordinates, and the constructor ends with end(). A form
// with a menu has the menu's bar above its client area, as on Windows: the
// window is the client area plus the bar, and end() moves the controls
// below the bar. The border is fixed (the window cannot be resized), the
// window is centred on the screen when first shown, and the keyboard works
// as in a Windows dialog: Tab moves through the controls in creation order,
// Enter presses the focused button or else the default button, Esc presses
// the cancel button when there is one to see and otherwise does nothing.
// The form is shown at the run's scale (ScaledWindow); its controls' places
// and sizes are those of its layout.
#pragma once

#include "platform/vcl/controls/Fonts.h"
#include "platform/vcl/controls/ScaledWindow.h"

#include <functional>
#include <optional>
#include <string>

namespace vcl {

class TButton;
class TMainMenu;

class TForm : public ScaledWindow {
public:
    TForm(int client_width, int client_height, std::string const& caption);
    ~TForm() override;

    // Ends the building of the form; with a menu, places the controls below
    // its bar, keeping their client coordinates.
    void end();

    // Puts the menu's bar above the client area. Called in the constructor
    // before end(); the menu must be a control of this form.
    void SetMenu(TMainMenu& menu);
    TMainMenu* Menu() const { return m_menu; }
    // The height of the menu bar, 0 without a menu: the window's y of the
    // client area's top.
    int ClientTop() const;
    int ClientWidth() const { return LayoutWidth(); }
    int ClientHeight() const { return LayoutHeight() - ClientTop(); }

    // The font of every control that has none of its own.
    FontSpec Font;

    // Enter presses the default button, Esc the cancel button, each only
    // while it can be seen.
    TButton* DefaultButton = nullptr;
    TButton* CancelButton = nullptr;

    // The control that gets the focus when the form is first shown; the
    // first in tab order that can take it when not set.
    Fl_Widget* ActiveControl = nullptr;

    // Without border icons the title bar has no system menu, no minimise,
    // maximise or close button (the window manager is told so before it
    // takes the window on), and the window manager's close request is
    // refused. Set before the form is first shown.
    bool BorderIcons = true;

    // Raised once, when the form is first shown; never again, whatever
    // window comes and goes in front of it.
    std::function<void()> OnActivate;
    // Raised when the form closes: by Close() or the title bar's close
    // button. An error raised here stops the close.
    std::function<void()> OnClose;

    // Shows the form, centred on the screen the first time.
    void Show();
    // Shows the form modally: the program's other windows take no input
    // until it closes. Returns when it has closed.
    void ShowModal();
    // Raises OnClose, then hides the form; closing the main form ends the
    // application.
    void Close();

    bool Activated() const { return m_activated; }

    int handle(int event) override;

private:
    static void close_requested(Fl_Widget* window, void*);
    static void show_again(void* form);
    int handle_key(int event);
    bool press_for_enter();
    int take_focus_back();
    void remember_focus();
    void show_with_border_icons();

    TMainMenu* m_menu = nullptr;
    Fl_Widget* m_focused = nullptr; // the control that had the focus last
    bool m_ended = false;
    bool m_placed = false;
    bool m_activated = false;
};

// The font a control draws its caption with: its own when it has one,
// otherwise its form's.
FontSpec font_of(Fl_Widget const& control, std::optional<FontSpec> const& own_font);

}
