/*
 * Filters text in place, in one pass that keeps the order of the remaining bytes.
 */
#include "platform/control_characters.h"

#include <algorithm>

namespace repex {

size_t DropControlCharacters(std::string& utf8) {
    const auto end = std::remove_if(utf8.begin(), utf8.end(), [](char c) {
        return IsDroppedControl(static_cast<unsigned char>(c));
    });
    // Count before erasing: the erase shortens the string and invalidates `end`.
    const size_t dropped = static_cast<size_t>(utf8.end() - end);
    utf8.erase(end, utf8.end());
    return dropped;
}

} // namespace repex
