// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a window of the program.
#include "platform/vcl/controls/Form.h"

#include "platform/vcl/controls/Application.h"
#include "platform/vcl/controls/Button.h"
#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/MainMenu.h"

#include <FL/Fl.H>
#include <FL/x.H>

namespace vcl {

namespace {

bool is_enter(int key)
{
    return key == FL_Enter || key == FL_KP_Enter;
}

// A key with Alt, Ctrl or the Windows key held is not a dialog key.
bool has_command_modifier()
{
    return (Fl::event_state() & (FL_ALT | FL_CTRL | FL_META)) != 0;
}

}

TForm::TForm(int client_width, int client_height, std::string const& caption)
    : ScaledWindow(client_width, client_height)
    , Font(MsSansSerif(-11))
{
    copy_label(caption.c_str());
    color(colors::BtnFace);
    callback(close_requested);
    // Fixed border: no resizable child, and the window manager is told so.
    size_range(w(), h(), w(), h());
}

TForm::~TForm()
{
    Fl::remove_timeout(show_again, this);
}

void TForm::end()
{
    ScaledWindow::end();
    if (m_ended)
        return;
    m_ended = true;
    if (!m_menu)
        return;
    int const bar = ClientTop();
    for (int index = 0; index < children(); ++index) {
        Fl_Widget* control = child(index);
        if (control != m_menu)
            control->position(control->x(), control->y() + bar);
    }
}

void TForm::SetMenu(TMainMenu& menu)
{
    m_menu = &menu;
    int const bar = menu.h();
    menu.resize(0, 0, LayoutWidth(), bar);
    SetLayoutSize(LayoutWidth(), LayoutHeight() + bar);
    size_range(w(), h(), w(), h());
}

int TForm::ClientTop() const
{
    return m_menu ? m_menu->h() : 0;
}

void TForm::Show()
{
    if (!m_placed) {
        m_placed = true;
        position((Fl::w() - w()) / 2, (Fl::h() - h()) / 2);
    }
    bool const first = !m_activated;
    show_with_border_icons();
    // The window takes the keyboard at once; the active control, or else the
    // first control in tab order that can take the focus, gets it. FLTK may
    // already have given the focus to the window itself while mapping it,
    // before its controls could take it.
    bool const active_taken = first && ActiveControl && contains(ActiveControl) && ActiveControl->visible_r()
        && ActiveControl->take_focus();
    if (!active_taken && (Fl::focus() == this || !contains(Fl::focus())))
        take_focus();
    remember_focus();
    if (!m_activated) {
        m_activated = true;
        if (OnActivate)
            Dispatch(OnActivate);
    }
}

void TForm::ShowModal()
{
    if (shown())
        return;
    set_modal();
    Show();
    while (shown())
        Fl::wait();
}

void TForm::Close()
{
    if (OnClose)
        OnClose();
    hide();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

int TForm::handle(int event)
{
    switch (event) {
    case FL_FOCUS:
        return take_focus_back();
    case FL_KEYBOARD:
    case FL_SHORTCUT: {
        int const used = handle_key(event);
        remember_focus();
        return used;
    }
    case FL_HIDE:
        // A window manager that offers minimising whatever it is told (and
        // with a modal window minimises its owner too) is undone at once:
        // a form without border icons cannot be minimised. Only a form that
        // is still shown is being minimised; hide() ends showing first.
        if (!BorderIcons && shown())
            Fl::add_timeout(0.0, show_again, this);
        return ScaledWindow::handle(event);
    case FL_PUSH:
    case FL_RELEASE: {
        int const used = ScaledWindow::handle(event);
        remember_focus();
        return used;
    }
    default:
        return ScaledWindow::handle(event);
    }
}

int TForm::handle_key(int event)
{
    // Keys that reach a window behind a modal one are not its to use.
    if (Fl::modal() && Fl::modal() != this)
        return 0;
    int const key = Fl::event_key();
    if (key == FL_Escape) {
        // Esc never closes a form by itself, as FLTK would otherwise do.
        if (!has_command_modifier() && CancelButton && CancelButton->visible_r() && CancelButton->active_r()) {
            TButton* cancel = CancelButton;
            Dispatch([cancel] { cancel->Click(); });
        }
        return 1;
    }
    if (is_enter(key) && !has_command_modifier()) {
        if (press_for_enter())
            return 1;
        // An Enter that no control took presses nothing, and moves the focus
        // nowhere either, as FLTK's groups would with it as a shortcut.
        if (event == FL_SHORTCUT)
            return 1;
    }
    // With the focus on the form itself, Tab goes to the first control
    // (Shift+Tab to the last).
    if (key == FL_Tab && (Fl::focus() == this || !contains(Fl::focus())))
        return ScaledWindow::handle(FL_FOCUS);
    return ScaledWindow::handle(event);
}

int TForm::take_focus_back()
{
    // When the window comes back to the front, the control that had the
    // focus gets it again; when that control has been hidden meanwhile, the
    // form keeps the focus itself, as Windows does, until Tab or a click
    // gives it to a control. Only the first time does the first control in
    // tab order get it.
    if (m_focused && contains(m_focused) && m_focused->visible_r() && m_focused->take_focus())
        return 1;
    if (m_focused)
        return 1;
    return ScaledWindow::handle(FL_FOCUS);
}

void TForm::remember_focus()
{
    Fl_Widget* focus = Fl::focus();
    if (focus && focus != this && contains(focus))
        m_focused = focus;
}

bool TForm::press_for_enter()
{
    TButton* button = dynamic_cast<TButton*>(Fl::focus());
    if (!button || !contains(button) || !button->visible_r() || !button->active_r())
        button = DefaultButton;
    if (!button || !button->visible_r() || !button->active_r())
        return false;
    Dispatch([button] { button->Click(); });
    return true;
}

void TForm::show_again(void* form)
{
    auto* self = static_cast<TForm*>(form);
    if (self->shown() && !self->visible())
        self->show();
}

void TForm::close_requested(Fl_Widget* window, void*)
{
    auto* form = static_cast<TForm*>(window);
    // FLTK calls this for an Esc that nothing took, to close the window;
    // Esc does not close a form.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    if (!form->BorderIcons)
        return;
    Dispatch([form] { form->Close(); });
}

void TForm::show_with_border_icons()
{
    if (BorderIcons || shown()) {
        show();
        return;
    }
    // A window manager reads the Motif hints when it takes the window on,
    // at its map request, and many never read them again. FLTK maps the
    // window in the same call that creates it, so the hints can only be set
    // after the request to map it; holding the server meanwhile keeps the
    // window manager from handling that request before the hints are there.
    fl_open_display();
    Atom const property = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XGrabServer(fl_display);
    show();
    // A title and a border, and moving as the only function: no system
    // menu, no minimise, maximise or close.
    long const hints[5] = { 1 | 2, 4, 2 | 8, 0, 0 };
    XChangeProperty(fl_display, fl_xid(this), property, property, 32, PropModeReplace,
        reinterpret_cast<unsigned char const*>(hints), 5);
    XUngrabServer(fl_display);
    XFlush(fl_display);
}

FontSpec font_of(Fl_Widget const& control, std::optional<FontSpec> const& own_font)
{
    if (own_font)
        return *own_font;
    for (Fl_Widget const* parent = control.parent(); parent; parent = parent->parent()) {
        if (auto const* form = dynamic_cast<TForm const*>(parent))
            return form->Font;
    }
    return MsSansSerif(-11);
}

}
