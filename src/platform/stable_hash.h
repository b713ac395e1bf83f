// A hash that is the same on every machine and in every build (FNV-1a over
// the bytes), for cutting work into shards that separate processes agree on.
// std::hash gives no such promise.
#pragma once

#include <cstdint>
#include <string_view>

namespace repex {

constexpr uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace repex
