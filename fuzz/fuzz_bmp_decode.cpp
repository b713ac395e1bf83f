// Arbitrary bytes to the BMP decoder alone (seeds in corpus/bmp).
#include "decoder_fuzz.h"
#include "platform/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return repex::fuzz::DecodeOne(repex::DecodeBmp, data, size);
}
