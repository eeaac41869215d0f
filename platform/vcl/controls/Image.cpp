// Quorvane - a picture shown stretched to fill a fixed box.
#include "platform/vcl/controls/Image.h"

#include "platform/vcl/controls/Dispatch.h"
#include "platform/vcl/controls/Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace vcl {

TImage::TImage(int x, int y, int w, int h)
    : Fl_Widget(x, y, w, h)
{
    box(FL_FLAT_BOX);
    color(colors::BtnFace);
    Picture.OnChange = [this] {
        m_stretched_valid = false;
        redraw();
    };
}

TImage::~TImage()
{
    Picture.OnChange = nullptr;
}

void TImage::draw()
{
    PixelImage const* pixels = Picture.Pixels();
    if (!pixels || pixels->width <= 0 || pixels->height <= 0 || w() <= 0 || h() <= 0) {
        draw_box();
        return;
    }
    if (!m_stretched_valid || m_stretched.size() != static_cast<std::size_t>(w() * h() * 3)) {
        m_stretched = stretch_to_rgb(*pixels, w(), h());
        m_stretched_valid = true;
    }
    fl_draw_image(m_stretched.data(), x(), y(), w(), h(), 3);
}

int TImage::handle(int event)
{
    switch (event) {
    case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 0;
        // FLTK counts the clicks of a run (0 for the first); Windows makes
        // every second one a double-click.
        if (Fl::event_clicks() % 2 == 1 && OnDblClick)
            Dispatch(OnDblClick);
        return 1;
    case FL_RELEASE:
    case FL_DRAG:
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

std::vector<unsigned char> stretch_to_rgb(PixelImage const& source, int width, int height)
{
    std::vector<unsigned char> rgb;
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return rgb;
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t out = 0;
    for (int y = 0; y < height; ++y) {
        auto const source_y = static_cast<std::size_t>(static_cast<long long>(y) * source.height / height);
        for (int x = 0; x < width; ++x) {
            auto const source_x = static_cast<std::size_t>(static_cast<long long>(x) * source.width / width);
            std::size_t const in = (source_y * static_cast<std::size_t>(source.width) + source_x) * 4;
            rgb[out++] = source.rgba[in];
            rgb[out++] = source.rgba[in + 1];
            rgb[out++] = source.rgba[in + 2];
        }
    }
    return rgb;
}

}
