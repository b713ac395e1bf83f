// Encoders and decoders for the raster formats: BMP (Windows bitmap, any of
// the pixel formats), JPEG through libjpeg with the encoder's default
// settings, PNG through libpng. Byte buffers are std::string.
#pragma once

#include <string>
#include <string_view>

#include "platform/bitmap.h"

namespace repex {

// A complete .bmp file: BITMAPFILEHEADER, BITMAPINFOHEADER, palette, rows.
std::string EncodeBmp(const Bitmap& bitmap);
// The same with the resolution recorded in the header (pixels per metre).
std::string EncodeBmp(const Bitmap& bitmap, int pixelsPerInch);
// The same into `out` (its bytes replaced), in the storage it has when that
// is large enough.
void EncodeBmp(const Bitmap& bitmap, int pixelsPerInch, std::string& out);
// A JPEG file with libjpeg's default settings (quality 75); `grayscale`
// writes one luminance component; `pixelsPerInch` (when above 0) is the
// JFIF density the file records.
std::string EncodeJpeg(const Bitmap& bitmap, bool grayscale = false, int pixelsPerInch = 0);
// A PNG file, 8-bit RGB (lossless: bar codes keep their edges).
std::string EncodePng(const Bitmap& bitmap);

// Decoders throw PictureError naming `what` and the reason.
Bitmap DecodeBmp(std::string_view bytes, const std::string& what);
Bitmap DecodeJpeg(std::string_view bytes, const std::string& what);
Bitmap DecodePng(std::string_view bytes, const std::string& what);

} // namespace repex
