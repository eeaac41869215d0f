// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a push button with a glyph beside its caption.
#include "platform/vcl/controls/BitBtn.h"

#include "platform/vcl/controls/Glyphs.h"
#include "platform/vcl/controls/Look.h"
#include "platform/vcl/controls/PixelArt.h"

namespace vcl {

namespace {

// The space between the glyph and the caption.
constexpr int GlyphSpacing = 4;

char const* caption_of(TBitBtnKind kind)
{
    return kind == TBitBtnKind::OK ? "OK" : "Cancel";
}

}

TBitBtn::TBitBtn(int x, int y, int w, int h, TBitBtnKind kind)
    : TButton(x, y, w, h, caption_of(kind))
    , m_kind(kind)
{
}

void TBitBtn::draw_face(int x0, int y0, int w0, int h0)
{
    PixelImage const& glyph = m_kind == TBitBtnKind::OK ? check_mark_glyph() : cross_glyph();
    // The glyph and the caption side by side, centred together.
    int const left = x0 + (w0 - (glyph.width + GlyphSpacing + caption_width())) / 2;
    draw_pixels(glyph, left, y0 + (h0 - glyph.height) / 2, colors::BtnFace);
    draw_caption(left + glyph.width + GlyphSpacing, y0, h0);
}

}
