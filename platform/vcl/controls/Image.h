// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a picture shown stretched to fill a fixed box.
//
// The image owns its picture and draws it again whenever the picture
// changes; an empty picture shows the form's grey. A double-click raises
// OnDblClick once, as on Windows: the second click of each pair. An image
// that is a tab stop takes the keyboard focus from Tab and from a click,
// shows it with a dotted rectangle, and raises OnDblClick for Space too. A
// marked image has a frame in the highlight colour along its edge. On a
// scaled window the picture is stretched to the box's size on the screen,
// from the picture itself: it is not the doubled pixels of a small copy.
#pragma once

#include "platform/vcl/controls/ScaledWindow.h"
#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/PixelImage.h"
#include "platform/vcl/graphics/Stretch.h"

#include <FL/Fl_Widget.H>

#include <functional>
#include <vector>

namespace vcl {

class TImage : public Fl_Widget, public SharpControl {
public:
    // The width of the frame of a marked image, in the pixels of the layout;
    // a white line one pixel wide runs inside it.
    static constexpr int MarkWidth = 3;

    TImage(int x, int y, int w, int h);
    ~TImage() override;

    TPicture Picture;
    std::function<void()> OnDblClick;

    // Whether Tab and a click give the image the focus.
    bool TabStop = false;

    bool Marked() const { return m_marked; }
    void SetMarked(bool marked);

    void draw() override;
    void draw_sharp(int scale) override;
    int handle(int event) override;

private:
    // Draws the image at `scale` times its place and size.
    void paint(int scale);

    std::vector<unsigned char> m_stretched; // RGB, of the size below
    int m_stretched_width = 0;
    int m_stretched_height = 0;
    bool m_stretched_valid = false;
    bool m_marked = false;
};

}
