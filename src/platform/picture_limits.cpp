/*
 * Gives decoders one form of error and a size check to make before allocating pixels.
 */
#include "platform/picture_limits.h"

#include "platform/errors.h"

namespace repex {

void ThrowPictureError(const std::string& what, const std::string& reason) {
    throw PictureError("Cannot decode picture " + NameInMessage(what) + ": " + reason);
}

void CheckPictureSize(int64_t width, int64_t height, int bitsPerPixel, const std::string& what) {
    if (width <= 0 || height <= 0)
        ThrowPictureError(what, "invalid picture size " + std::to_string(width) + " x " +
                                    std::to_string(height));
    // Rows round up to whole 4-byte units: 3 pixels at 24 bits are 72 bits, so 12 bytes.
    uint64_t rowBytes = ((uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32) * 4;
    // Sides within the limit can still fail on bytes: 30000 x 30000 at 32 bits takes 3.6 GB.
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        rowBytes * uint64_t(height) > kMaxPictureBytes)
        ThrowPictureError(what, "picture too large (" + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels)");
}

} // namespace repex
