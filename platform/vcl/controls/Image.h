// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a picture shown stretched to fill a fixed box.
//
// The image owns its picture and draws it again whenever the picture
// changes; an empty picture shows the form's grey. A double-click raises
// OnDblClick once, as on Windows: the second click of each pair.
#pragma once

#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/PixelImage.h"
#include "platform/vcl/graphics/Stretch.h"

#include <FL/Fl_Widget.H>

#include <functional>
#include <vector>

namespace vcl {

class TImage : public Fl_Widget {
public:
    TImage(int x, int y, int w, int h);
    ~TImage() override;

    TPicture Picture;
    std::function<void()> OnDblClick;

    void draw() override;
    int handle(int event) override;

private:
    std::vector<unsigned char> m_stretched; // RGB, w() by h()
    bool m_stretched_valid = false;
};

}
