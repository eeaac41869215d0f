// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a form's menu bar of commands.
//
// Each item is a command on the bar itself, with no sub-menu: clicking it
// (press and release over it) or pressing Alt with its access letter runs
// it. The bar is a control of its form, created first and placed by
// TForm::SetMenu above the client area.
#pragma once

#include "platform/vcl/controls/Fonts.h"

#include <FL/Fl_Widget.H>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

struct TMenuItem {
    // With "&" before the access letter: "E&xit".
    std::string Caption;
    std::function<void()> OnClick;
    // Raises OnClick, as choosing the item does.
    void Click();
};

class TMainMenu : public Fl_Widget {
public:
    // The bar's height on Windows 95 with its standard fonts.
    static constexpr int BarHeight = 19;

    explicit TMainMenu(std::initializer_list<TMenuItem*> items);

    std::vector<TMenuItem*> const& Items() const { return m_items; }
    // The font of the item captions; the form's when not set.
    std::optional<FontSpec> Font;

    // The left edge and width of an item's place on the bar, in window
    // coordinates.
    int ItemLeft(std::size_t index) const;
    int ItemWidth(std::size_t index) const;

    void draw() override;
    int handle(int event) override;

private:
    int item_at(int x) const;
    void choose(std::size_t index);

    std::vector<TMenuItem*> m_items;
    int m_pressed = -1;      // the item the mouse went down on
    bool m_over_pressed = false;
};

}
