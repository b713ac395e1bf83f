// A picture a report places (a logo, a database image): decoded once from
// PNG, JPEG or BMP bytes into a Bitmap, and shared by every draw command that
// shows it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/bitmap.h"

namespace repex {

enum class PictureFormat : uint8_t { Bitmap, Jpeg, Png };

class TPicture {
public:
    // Decodes PNG, JPEG or BMP bytes (recognised by their signature).
    // Throws PictureError naming `what` (a file name or field) and the
    // reason when the bytes are not a picture that can be decoded.
    static std::shared_ptr<const TPicture> Decode(std::string_view bytes, const std::string& what);
    // Reads and decodes a picture file a template names (beneath the input
    // root when one is set); InputError when it cannot be read
    // (ReadWholeFile), PictureError when it is no picture.
    static std::shared_ptr<const TPicture> Load(const std::string& path);
    static std::shared_ptr<const TPicture> FromBitmap(Bitmap bitmap);

    int Width() const { return pixels_.Width(); }
    int Height() const { return pixels_.Height(); }
    const Bitmap& Pixels() const { return pixels_; }
    PictureFormat SourceFormat() const { return format_; }
    // True for indexed bitmaps, whose palette a writer may take over.
    bool HasPalette() const { return !pixels_.Palette().empty(); }

private:
    TPicture(Bitmap pixels, PictureFormat format) : pixels_(std::move(pixels)), format_(format) {}
    Bitmap pixels_;
    PictureFormat format_;
};

} // namespace repex
