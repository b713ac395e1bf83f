// The body every picture decoder's fuzz target shares: the bytes go to one
// decoder, which must give a bitmap or a PictureError, never a crash, a leak
// or unbounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace repex::fuzz {

template <typename Decoder> int DecodeOne(Decoder decode, const uint8_t* data, size_t size) {
    try {
        Bitmap bitmap =
            decode(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz input");
        // Touch the last pixel byte so a bitmap that lies about its size shows up.
        const auto& bits = bitmap.Bits();
        volatile uint8_t sink = bits.empty() ? 0 : bits[bits.size() - 1];
        (void)sink;
    } catch (const PictureError&) {
    }
    return 0;
}

} // namespace repex::fuzz
