// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the picture object: a bitmap, icon or metafile file held in
// memory, chosen by the file name's extension.
//
// A bitmap is held as the file's bytes after its 14-byte file header,
// unchanged, with that header as it was read, and written back as it was
// read: a picture loaded from a file and saved is that file byte for byte,
// its header's size and reserved words included, whatever they say.
// Icons and metafiles are only held. A picture is replaced only when a new
// one has loaded in full. No window code is involved; the controls draw
// what Pixels() gives.
#pragma once

#include "platform/vcl/graphics/HeldBytes.h"
#include "platform/vcl/graphics/PixelImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vcl {

enum class GraphicKind {
    None, // nothing was ever loaded
    Bitmap,
    Icon,
    Metafile,
};

// What a load asks of a file beyond being a picture of a known kind.
enum class LoadCheck {
    // Held as it is: a bitmap that cannot be drawn draws as nothing.
    None,
    // Refused with EInvalidGraphic ("Bitmap image is not valid") unless it
    // is a bitmap that can be drawn (an empty file cannot). A bitmap whose
    // headers say it cannot be drawn is refused before the rest of it is
    // read.
    Drawable,
};

// The kind of graphic a file name's extension says, as LoadFromFile chooses
// it; raises EInvalidGraphic for an extension of no kind.
GraphicKind graphic_kind_of(std::string const& file_name);

class TPicture {
public:
    // Raises EInvalidGraphic for an unknown extension or an invalid bitmap
    // (one longer than max_bitmap_file_size included, refused before it is
    // read), EFOpenError when the file cannot be opened, EReadError when a
    // non-empty bitmap file is shorter than its file header. On failure the
    // picture keeps what it held.
    void LoadFromFile(std::string const& file_name, LoadCheck check = LoadCheck::None);
    // Reads a bitmap whatever the file's name ends with (a system logo is a
    // bitmap under a ".sys" name), with the errors and the all-or-nothing
    // replacement of LoadFromFile.
    void LoadBitmapFromFile(std::string const& file_name, LoadCheck check = LoadCheck::None);
    // Takes a bitmap file held in memory, its file header included, as
    // LoadFromFile takes one read from a ".bmp" file, with the same errors
    // for what it holds, keeping what the picture held when it raises.
    void LoadBitmapFromMemory(std::span<std::uint8_t const> file);

    // Writes the held graphic in its own format; does nothing when nothing
    // was ever loaded. Raises EFCreateError when the target cannot be
    // created or written (a read-only target included), EWriteError when
    // writing stops short, and EInvalidGraphic for an empty bitmap (loaded
    // from a 0-byte file), which would destroy the target. The file is
    // written beside the target and renamed into place only when whole, so
    // a failed save leaves the target as it was.
    void SaveToFile(std::string const& file_name) const;

    // Takes over the graphic that `other` holds (not its OnChange). The
    // bytes and pixels are shared, not copied: neither picture changes them.
    void Assign(TPicture const& other)
    {
        m_kind = other.m_kind;
        m_image = other.m_image;
        m_pixel_offset = other.m_pixel_offset;
        m_file_header = other.m_file_header;
        m_pixels = other.m_pixels;
        if (OnChange)
            OnChange();
    }

    GraphicKind Kind() const { return m_kind; }
    // True when nothing was loaded or the loaded file was empty.
    bool Empty() const { return m_kind == GraphicKind::None || Image().empty(); }
    // For a bitmap, the file's bytes after its 14-byte header; for the
    // other kinds, the whole file.
    HeldBytes const& Image() const;
    // Whether Pixels() gives pixels, found without decoding them.
    bool Drawable() const;
    // For a bitmap, the file header as it was read, which a save writes
    // before Image().
    std::array<std::uint8_t, 14> FileHeader() const;
    // The decoded pixels, or null when there is nothing that can be drawn.
    // A bitmap is decoded on the first call, not when it is loaded.
    PixelImage const* Pixels() const;
    // The picture as a box of `width` by `height` pixels shows it, three
    // bytes a pixel (stretch_to_rgb of Pixels(), Stretch.h), or empty when
    // there is nothing that can be drawn. Only the pixels the box shows are
    // decoded when the whole has not been.
    std::vector<unsigned char> Stretched(int width, int height) const;

    // Called after every change of the held picture.
    std::function<void()> OnChange;

private:
    void load(std::string const& file_name, GraphicKind kind, LoadCheck check);
    // Holds a newly loaded graphic in place of the old one.
    void take(GraphicKind kind, HeldBytes image, std::uint32_t pixel_offset,
        std::array<std::uint8_t, 14> const& file_header);

    GraphicKind m_kind = GraphicKind::None;
    std::shared_ptr<HeldBytes const> m_image;
    // A bitmap file header's pixel-data offset, where the decoder finds the
    // pixels, and the whole header as read, written back on save.
    std::uint32_t m_pixel_offset = 0;
    std::array<std::uint8_t, 14> m_file_header {};
    // The decoded pixels, worked out when first asked for. Assigned
    // pictures share them, as they share the bytes, whichever decodes first.
    struct DecodedPixels {
        bool known = true;
        std::shared_ptr<PixelImage const> pixels;
    };
    std::shared_ptr<DecodedPixels> m_pixels = std::make_shared<DecodedPixels>();
};

}
