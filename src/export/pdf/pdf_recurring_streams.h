// Deflated stream bodies kept for the next file of the same process: a
// burst writes one PDF per supplier, and each of them holds the same
// pictures (a logo, the rich-text note drawn as a picture), which would be
// deflated afresh, at level 9, in every file. A body seen before at the same
// level takes the deflated bytes already made. Bodies are compared whole,
// not only by their hash, so a file never takes another picture's bytes.
// The kept bodies are bounded in total size; the least recently used go
// first. Encryption is not part of what is kept: it depends on the file's
// key and the object's number, and is applied to each file's copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace repex {

// The deflated form of `body` at `level`, as Deflate gives it, from the
// process's kept streams when the same body was deflated at that level
// before. Bodies under kMinimumBytes are deflated without being kept.
std::string DeflateRecurring(std::string_view body, int level);

struct RecurringStreams {
    static constexpr size_t kMinimumBytes = 16 * 1024;
    // Bodies and deflated bytes kept at most, together.
    static constexpr size_t kBudgetBytes = 64 * 1024 * 1024;
    // How many deflations the kept streams have spared this process (for
    // tests and benchmarks).
    static size_t Reused();
    // Forgets every kept stream.
    static void Clear();
};

} // namespace repex
