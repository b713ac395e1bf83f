// Arbitrary bytes to the JPEG decoder alone (seeds in corpus/jpeg).
#include "decoder_fuzz.h"
#include "platform/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return repex::fuzz::DecodeOne(repex::DecodeJpeg, data, size);
}
