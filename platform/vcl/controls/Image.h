// Quorvane - a picture shown stretched to fill a fixed box.
//
// The image owns its picture and draws it again whenever the picture
// changes; an empty picture shows the form's grey. A double-click raises
// OnDblClick once, as on Windows: the second click of each pair.
#pragma once

#include "platform/vcl/graphics/Picture.h"
#include "platform/vcl/graphics/PixelImage.h"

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

// The pixels stretched (or squeezed) to width by height, three bytes a
// pixel, top row first. Each target pixel takes the source pixel its
// top-left corner falls on, so rows and columns are dropped or repeated
// whole, as Windows stretches a colour bitmap.
std::vector<unsigned char> stretch_to_rgb(PixelImage const& source, int width, int height);

}
