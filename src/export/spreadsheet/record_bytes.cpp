#include "export/spreadsheet/record_bytes.h"

#include <bit>
#include <cstdint>

#include "export/spreadsheet/cell_values.h"
#include "platform/byte_order.h"

namespace repex {

void AppendWord(std::string& out, int value) {
    // Through unsigned so that negative values keep their two's-complement
    // low bits, as the 16-bit fields of the formats expect.
    AppendLE16(out, static_cast<uint32_t>(value));
}

std::string WordBytes(int value) {
    std::string s;
    AppendWord(s, value);
    return s;
}

void AppendDouble(std::string& out, double value) {
    AppendLE64(out, std::bit_cast<uint64_t>(value));
}

std::string DoubleBytes(double value) {
    std::string s;
    AppendDouble(s, value);
    return s;
}

std::string NumberBytes(std::string_view text) {
    return DoubleBytes(TextToNumber(text));
}

} // namespace repex
