// The byte encoders every worksheet record is made of: little-endian 16-bit
// words and IEEE 754 doubles, least significant byte first, independent of
// the host's byte order and locale.
#pragma once

#include <string>
#include <string_view>

namespace repex {

// The low byte of value, then the low byte of value div 256; higher bits are
// dropped (70000 gives the bytes of 4464).
std::string WordBytes(int value);
// Appends the same two bytes to out (the hot path of the writers).
void AppendWord(std::string& out, int value);

// The 8 bytes of value in binary64 form, least significant byte first.
std::string DoubleBytes(double value);
void AppendDouble(std::string& out, double value);

// DoubleBytes(TextToNumber(text)).
std::string NumberBytes(std::string_view text);

} // namespace repex
