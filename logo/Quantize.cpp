// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo/Quantize.h"

#include <libimagequant.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace logo {

namespace {

// One deleter serves all three library handles, the overload being picked by pointer type, so a
// throw from check still frees whatever has been created.
struct Deleter {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

void check(liq_error error)
{
    if (error != LIQ_OK)
        throw std::runtime_error("the colours could not be reduced (libimagequant error " + std::to_string(error) + ")");
}

}

QuantizedPicture quantize(vcl::PixelImage const& picture, int max_colours, std::span<std::uint8_t const> importance)
{
    std::unique_ptr<liq_attr, Deleter> attr(liq_attr_create());
    if (!attr)
        throw std::runtime_error("the colours could not be reduced (no memory)");
    check(liq_set_max_colors(attr.get(), max_colours));
    // A more careful search than the library's default: a logo is small
    // and made once.
    check(liq_set_speed(attr.get(), 3));

    // The image refers to the picture's pixels instead of copying them, so the picture must
    // outlive it. The last argument, 0, asks for the library's default gamma.
    std::unique_ptr<liq_image, Deleter> image(
        liq_image_create_rgba(attr.get(), picture.rgba.data(), picture.width, picture.height, 0));
    if (!image)
        throw std::runtime_error("the colours could not be reduced (the picture was refused)");
    if (!importance.empty()) {
        // The library copies the map; it takes a buffer it may write to.
        std::vector<unsigned char> map(importance.begin(), importance.end());
        check(liq_image_set_importance_map(image.get(), map.data(), map.size(), LIQ_COPY_PIXELS));
    }
    // The library hands the result back through a raw pointer; it gets its owner as soon as the
    // call has succeeded.
    liq_result* raw_result = nullptr;
    check(liq_image_quantize(image.get(), attr.get(), &raw_result));
    std::unique_ptr<liq_result, Deleter> result(raw_result);
    // Dithering is applied while remapping, so the level has to be set before the indices are
    // written; 1.0 is full strength.
    check(liq_set_dithering_level(result.get(), 1.0f));

    QuantizedPicture out;
    // Widened before multiplying, so the product is not limited to int; 320 by 400 gives 128000
    // indices.
    out.indices.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    check(liq_write_remapped_image(result.get(), image.get(), out.indices.data(), out.indices.size()));
    // The palette is final only after remapping, which refines it.
    liq_palette const* palette = liq_get_palette(result.get());
    // Entries keep the library's order, because the indices already written refer to it. Alpha is
    // dropped, and the count may be below max_colours.
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back({ palette->entries[i].r, palette->entries[i].g, palette->entries[i].b });
    return out;
}

}
