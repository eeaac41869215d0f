// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a push button with a glyph beside its caption.
#pragma once

#include "platform/vcl/controls/Button.h"

namespace vcl {

enum class TBitBtnKind {
    OK,     // "OK" with a green check mark
    Cancel, // "Cancel" with a red cross
};

class TBitBtn : public TButton {
public:
    // The kind gives the caption and the glyph.
    TBitBtn(int x, int y, int w, int h, TBitBtnKind kind);

    TBitBtnKind Kind() const { return m_kind; }

protected:
    void draw_face(int x, int y, int w, int h) override;

private:
    TBitBtnKind m_kind;
};

}
