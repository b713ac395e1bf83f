// The MD5 message digest (RFC 1321), used by the PDF security handler to
// derive its keys and the file identifier.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

class TMD5 {
public:
    TMD5() { Init(); }
    void Init();
    void Update(std::string_view bytes);
    // The 16-byte digest; the context must be Init()ed again before reuse.
    std::string Finish();

    static std::string Digest(std::string_view bytes);

private:
    void Transform(const uint8_t* block);
    std::array<uint32_t, 4> state_{};
    uint64_t bitCount_ = 0;
    std::array<uint8_t, 64> buffer_{};
};

} // namespace repex
