#include "export/spreadsheet/record_bytes.h"

#include <bit>
#include <cstdint>

#include "export/spreadsheet/cell_values.h"

namespace repex {

void AppendWord(std::string& out, int value) {
    // Through unsigned so that negative values keep their two's-complement
    // low bits, as the 16-bit fields of the formats expect.
    auto v = static_cast<uint32_t>(value);
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

std::string WordBytes(int value) {
    std::string s;
    AppendWord(s, value);
    return s;
}

void AppendDouble(std::string& out, double value) {
    auto bits = std::bit_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k)
        out.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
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
