// Pictures a report places: recognised by their first bytes, decoded once,
// shared by every draw command that shows them.
#include "platform/picture.h"

#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/picture_limits.h"
#include "platform/whole_file.h"

namespace repex {

namespace {

bool StartsWith(std::string_view bytes, std::string_view signature) {
    return bytes.substr(0, signature.size()) == signature;
}

// Picture files larger than this are refused rather than read.
constexpr std::uintmax_t kMaxPictureFile = std::uintmax_t(1) << 30;

} // namespace

std::shared_ptr<const TPicture> TPicture::Decode(std::string_view bytes, const std::string& what) {
    if (bytes.empty()) ThrowPictureError(what, "no picture data");
    PictureFormat format;
    Bitmap pixels;
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
        format = PictureFormat::Png;
        pixels = DecodePng(bytes, what);
    } else if (StartsWith(bytes, "\xFF\xD8\xFF")) {
        format = PictureFormat::Jpeg;
        pixels = DecodeJpeg(bytes, what);
    } else if (StartsWith(bytes, "BM")) {
        format = PictureFormat::Bitmap;
        pixels = DecodeBmp(bytes, what);
    } else {
        ThrowPictureError(what, "not a PNG, JPEG or BMP file");
    }
    return std::shared_ptr<const TPicture>(new TPicture(std::move(pixels), format));
}

std::shared_ptr<const TPicture> TPicture::Load(const std::string& path) {
    return Decode(ReadWholeFile(path, "the picture file", kMaxPictureFile, InputScope::InputRoot),
                  path);
}

std::shared_ptr<const TPicture> TPicture::FromBitmap(Bitmap bitmap) {
    return std::shared_ptr<const TPicture>(new TPicture(std::move(bitmap), PictureFormat::Bitmap));
}

} // namespace repex
