// Integers as the bytes file formats store them, independent of the host's
// byte order: little-endian (least significant byte first) for BMP, TIFF,
// EMF and the worksheets, big-endian (most significant byte first) for
// TrueType fonts. Values wider than the field keep only their low bytes, so
// a negative value gives its two's-complement bits. Readers do not check
// bounds: the caller has checked that the bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

namespace byte_order_detail {

template <int Bytes> void AppendLittle(std::string& out, uint64_t v) {
    for (int i = 0; i < Bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

template <int Bytes> void AppendBig(std::string& out, uint64_t v) {
    for (int i = Bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

template <int Bytes> uint32_t ReadLittle(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

template <int Bytes> uint32_t ReadBig(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < Bytes; ++i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

} // namespace byte_order_detail

inline void AppendLE16(std::string& out, uint32_t v) {
    byte_order_detail::AppendLittle<2>(out, v);
}
inline void AppendLE32(std::string& out, uint32_t v) {
    byte_order_detail::AppendLittle<4>(out, v);
}
inline void AppendLE64(std::string& out, uint64_t v) {
    byte_order_detail::AppendLittle<8>(out, v);
}
inline void AppendBE16(std::string& out, uint32_t v) {
    byte_order_detail::AppendBig<2>(out, v);
}
inline void AppendBE32(std::string& out, uint32_t v) {
    byte_order_detail::AppendBig<4>(out, v);
}

// The four bytes of a little-endian field on their own (a value written
// back into a header).
inline std::string LE32Bytes(uint32_t v) {
    std::string s;
    AppendLE32(s, v);
    return s;
}

inline uint16_t ReadLE16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(byte_order_detail::ReadLittle<2>(b, at));
}
inline uint32_t ReadLE32(std::string_view b, size_t at) {
    return byte_order_detail::ReadLittle<4>(b, at);
}
inline uint16_t ReadBE16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(byte_order_detail::ReadBig<2>(b, at));
}
inline uint32_t ReadBE32(std::string_view b, size_t at) {
    return byte_order_detail::ReadBig<4>(b, at);
}

// Replace the bytes at `at` (which must exist) with v.
inline void StoreLE32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void StoreBE16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>((v >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(v & 0xFF);
}
inline void StoreBE32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

} // namespace repex
