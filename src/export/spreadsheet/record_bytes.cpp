#include "export/spreadsheet/record_bytes.h"

#include <bit>
#include <cstdint>

#include "export/spreadsheet/cell_values.h"

namespace repex {

void AppendWord(std::string& out, int value) {
    // Through unsigned so that negative values keep their two's-complement
    // low bits, as the 16-bit fields of the formats expect.
    auto v = static_cast<uint32_t>(value);
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.append(bytes, 2);
}

std::string WordBytes(int value) {
    std::string s;
    AppendWord(s, value);
    return s;
}

void AppendDouble(std::string& out, double value) {
    auto bits = std::bit_cast<uint64_t>(value);
    char bytes[8];
    for (int k = 0; k < 8; ++k)
        bytes[k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
    out.append(bytes, 8);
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
