// Pictures a report places: recognised by their first bytes, decoded once,
// shared by every draw command that shows them.
#include "platform/picture.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/picture_limits.h"

namespace repex {

namespace {

bool StartsWith(std::string_view bytes, std::string_view signature) {
    return bytes.substr(0, signature.size()) == signature;
}

// Picture files larger than this are refused before they are read.
constexpr std::streamoff kMaxPictureFile = std::streamoff(1) << 30;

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
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        int error = errno;
        throw PictureError("Cannot open picture " + path + ": " +
                           std::generic_category().message(error ? error : ENOENT));
    }
    std::streamoff size = in.tellg();
    if (size < 0) throw PictureError("Cannot read picture " + path);
    if (size > kMaxPictureFile)
        throw PictureError("Cannot read picture " + path + ": file too large");
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) throw PictureError("Cannot read picture " + path);
    return Decode(bytes, path);
}

std::shared_ptr<const TPicture> TPicture::FromBitmap(Bitmap bitmap) {
    return std::shared_ptr<const TPicture>(new TPicture(std::move(bitmap), PictureFormat::Bitmap));
}

} // namespace repex
