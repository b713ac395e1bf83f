// Feeds arbitrary bytes to the picture decoder: every input must either give
// a bitmap or a PictureError, never a crash, a leak or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/errors.h"
#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto picture = repex::TPicture::Decode(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz input");
        // Touch the pixels so a bitmap that lies about its size shows up.
        const auto& bits = picture->Pixels().Bits();
        volatile uint8_t sink = bits.empty() ? 0 : bits[bits.size() - 1];
        (void)sink;
    } catch (const repex::PictureError&) {
    }
    return 0;
}
