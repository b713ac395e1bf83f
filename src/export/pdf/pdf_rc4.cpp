/*
 * Encrypts or decrypts bytes in place with RC4: the key shuffles a 256-byte table whose output is
 * XORed over the data, so a second pass with the same key restores it.
 */
#include "export/pdf/pdf_rc4.h"

#include <array>
#include <cstdint>
#include <utility>

namespace repex {

void RC4Apply(std::string_view key, char* data, size_t size) {
    // Without a key the data stays unchanged; the modulo below needs a nonzero length.
    if (key.empty()) return;
    std::array<uint8_t, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + s[i] + uint8_t(key[i % key.size()]));
        std::swap(s[i], s[j]);
    }
    uint8_t a = 0, b = 0;
    for (size_t k = 0; k < size; ++k) {
        a = uint8_t(a + 1);
        b = uint8_t(b + s[a]);
        std::swap(s[a], s[b]);
        data[k] = char(uint8_t(data[k]) ^ s[uint8_t(s[a] + s[b])]);
    }
}

void RC4Apply(std::string_view key, std::string& data) {
    RC4Apply(key, data.data(), data.size());
}

} // namespace repex
