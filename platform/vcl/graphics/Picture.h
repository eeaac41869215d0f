// Quorvane - the picture object: a bitmap, icon or metafile file held in
// memory, chosen by the file name's extension.
//
// A bitmap is held as the file's bytes after its 14-byte file header,
// unchanged, and written back behind a new file header, so that a saved
// bitmap has the source's colour table, dimensions and pixel data exactly.
// Icons and metafiles are only held. A picture is replaced only when a new
// one has loaded in full. No window code is involved; the controls draw
// what Pixels() gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum class GraphicKind {
    None, // nothing was ever loaded
    Bitmap,
    Icon,
    Metafile,
};

// Decoded pixels, top row first, four bytes a pixel: red, green, blue, alpha.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class TPicture {
public:
    // Raises EInvalidGraphic for an unknown extension or an invalid bitmap,
    // EFOpenError when the file cannot be opened, EReadError when a non-empty
    // bitmap file is shorter than its file header. On failure the picture
    // keeps what it held.
    void LoadFromFile(std::string const& file_name);

    // Writes the held graphic in its own format; does nothing when nothing
    // was ever loaded. Raises EFCreateError when the target cannot be
    // created or written, EWriteError when writing stops short.
    void SaveToFile(std::string const& file_name) const;

    GraphicKind Kind() const { return m_kind; }
    // True when nothing was loaded or the loaded file was empty.
    bool Empty() const { return m_kind == GraphicKind::None || m_image.empty(); }
    // For a bitmap, the file's bytes after its 14-byte header; for the
    // other kinds, the whole file.
    std::vector<std::uint8_t> const& Image() const { return m_image; }
    // The decoded pixels, or null when there is nothing that can be drawn.
    PixelImage const* Pixels() const { return m_pixels.get(); }

    // Called after every change of the held picture.
    std::function<void()> OnChange;

private:
    GraphicKind m_kind = GraphicKind::None;
    std::vector<std::uint8_t> m_image;
    std::shared_ptr<PixelImage const> m_pixels;
};

}
