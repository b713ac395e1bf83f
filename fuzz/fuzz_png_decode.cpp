// Arbitrary bytes to the PNG decoder alone (seeds in corpus/png).
#include "decoder_fuzz.h"
#include "platform/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return repex::fuzz::DecodeOne(repex::DecodePng, data, size);
}
