// SHA-256 (FIPS 180-4), for the checksums a batch run's manifest records
// so that a retry can tell a finished file from a damaged one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

class Sha256 {
public:
    Sha256();
    void Update(std::string_view bytes);
    // The digest; the object is spent afterwards.
    std::array<uint8_t, 32> Finish();
    // The digest as 64 lower-case hex digits.
    std::string FinishHex();

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

// The hex digest of a whole file's bytes, read in chunks; false when the
// file cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex, uint64_t& size);

} // namespace repex
