// What the picture decoders share: the error every one of them throws and the
// size limit that keeps a hostile header from asking for unbounded memory.
#pragma once

#include <cstdint>
#include <string>

namespace repex {

constexpr int kMaxPictureSide = 30000;
constexpr uint64_t kMaxPictureBytes = uint64_t(512) << 20;

// Throws PictureError "Cannot decode picture <what>: <reason>".
[[noreturn]] void ThrowPictureError(const std::string& what, const std::string& reason);

// Throws when a picture of width x height pixels, stored at bitsPerPixel,
// is empty or exceeds the limits above.
void CheckPictureSize(int64_t width, int64_t height, int bitsPerPixel, const std::string& what);

} // namespace repex
