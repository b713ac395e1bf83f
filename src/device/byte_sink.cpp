/*
 * Bounds-checks replacements within bytes already written; CountingSink checks too, though it
 * stores nothing.
 */
#include "device/byte_sink.h"

#include <stdexcept>

namespace repex {

namespace {

void CheckOverwrite(uint64_t offset, size_t length, uint64_t written) {
    // Testing offset first keeps the subtraction from wrapping: with 10 written, offset 8 allows 2
    // bytes.
    if (offset > written || length > written - offset)
        throw std::logic_error("a sink's bytes were replaced past its end");
}

} // namespace

void MemorySink::Overwrite(uint64_t offset, std::string_view bytes) {
    CheckOverwrite(offset, bytes.size(), Bytes.size());
    Bytes.replace(offset, bytes.size(), bytes);
}

void CountingSink::Overwrite(uint64_t offset, std::string_view bytes) {
    CheckOverwrite(offset, bytes.size(), count_);
}

} // namespace repex
